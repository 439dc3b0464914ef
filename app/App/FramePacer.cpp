#include "App/FramePacer.h"

namespace kelvra {

FramePacer::FramePacer(std::function<void()> redeliver, std::shared_ptr<Scheduler> scheduler, Clock clock)
    : m_redeliver(std::move(redeliver)), m_clock(std::move(clock)), m_held(std::move(scheduler)) {}

bool FramePacer::admit() {
    if (m_held.isPending())
        return false;
    const auto now = m_clock();
    // Frames come in a run when the last two were at most about a refresh apart (a held request's
    // timer fires late on a busy machine); a frame after a lone one (a key's echo after the key's
    // own frame) is drawn at once.
    const bool running = m_lastFrame && m_frameBefore && *m_lastFrame - *m_frameBefore <= runGap;
    if (!std::exchange(m_due, false) && running && now - *m_lastFrame < interval) {
        m_held.start(std::chrono::ceil<std::chrono::milliseconds>(interval - (now - *m_lastFrame)), [this] {
            m_due = true;
            m_redeliver();
        });
        return false;
    }
    m_frameBefore = std::exchange(m_lastFrame, now);
    return true;
}

} // namespace kelvra
