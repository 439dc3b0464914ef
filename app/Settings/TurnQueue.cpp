#include "Settings/TurnQueue.h"

#include <QCoro/QCoroSignal>

namespace kelvra {

TurnQueue::Turn::~Turn() {
    if (!m_queue)
        return;
    ++m_queue->m_ended;
    emit m_queue->turnEnded();
}

QCoro::Task<TurnQueue::Turn> TurnQueue::take() {
    const std::uint64_t ticket = m_taken++;
    // Every waiter wakes at each end and checks its ticket, so the order never depends on the
    // order in which they resume.
    while (ticket != m_ended)
        co_await qCoro(this, &TurnQueue::turnEnded);
    co_return Turn(this);
}

} // namespace kelvra

#include "moc_TurnQueue.cpp"
