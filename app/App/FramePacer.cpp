#include "App/FramePacer.h"

namespace kelvra {

FramePacer::FramePacer(std::function<void()> redeliver, std::shared_ptr<Scheduler> scheduler, Clock clock)
    : m_redeliver(std::move(redeliver)), m_clock(std::move(clock)), m_held(std::move(scheduler)) {}

bool FramePacer::admit() {
    if (m_held.isPending())
        return false;
    const auto now = m_clock();
    if (!std::exchange(m_due, false) && m_lastFrame && now - *m_lastFrame < interval) {
        m_held.start(std::chrono::ceil<std::chrono::milliseconds>(interval - (now - *m_lastFrame)), [this] {
            m_due = true;
            m_redeliver();
        });
        return false;
    }
    m_lastFrame = now;
    return true;
}

} // namespace kelvra
