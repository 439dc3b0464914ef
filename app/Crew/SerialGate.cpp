#include "Crew/SerialGate.h"

#include <QMetaObject>

namespace kelvra {

bool SerialGate::Turn::await_ready() const {
    if (gate.m_busy)
        return false;
    gate.m_busy = true;
    return true;
}

void SerialGate::Turn::await_suspend(std::coroutine_handle<> waiting) {
    gate.m_waiting.push_back(waiting);
}

void SerialGate::passOn() {
    if (m_waiting.empty()) {
        m_busy = false;
        return;
    }
    // The gate stays busy, so a job submitted before the next one resumes still queues behind it.
    // Resuming from the event loop rather than here keeps the ending job's caller from waiting
    // for the next job's first step.
    const std::coroutine_handle<> next = m_waiting.front();
    m_waiting.pop_front();
    QMetaObject::invokeMethod(&m_context, [next] { next.resume(); }, Qt::QueuedConnection);
}

} // namespace kelvra
