#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "Scheduler/ScheduledTask.h"
#include "Scheduler/Scheduler.h"

namespace kelvra {

// Keeps a window's frames at least a refresh apart. Qt draws a widget window whenever an update
// request reaches it, and nothing on an uncomposited display paces those: panes streaming output
// each at their own moment asked for hundreds of small frames a second, every one a walk of the
// widget tree and a copy to the display. While frames come in a run, a request sooner than a
// refresh after the last frame is held and delivered again once the refresh has passed, and
// everything marked dirty meanwhile is drawn in that one frame. Outside a run a request is drawn at
// once, so a keystroke's echo waits for nothing, not even behind the frame the key itself drew.
// Owned by the window whose requests it paces.
class FramePacer final {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds interval{16};
    // Two frames at most this far apart make a run.
    static constexpr std::chrono::milliseconds runGap = interval + interval / 2;

    // `redeliver` hands the window a held request again; it must come back through admit().
    explicit FramePacer(std::function<void()> redeliver, std::shared_ptr<Scheduler> scheduler = Scheduler::eventLoop(),
                        Clock clock = std::chrono::steady_clock::now);

    // Whether the update request reaching the window now is drawn now; when not, it is held.
    bool admit();

private:
    std::function<void()> m_redeliver;
    Clock m_clock;
    ScheduledTask m_held;
    std::optional<std::chrono::steady_clock::time_point> m_lastFrame;
    std::optional<std::chrono::steady_clock::time_point> m_frameBefore;
    // The held request is on its way back: it is drawn however early its timer fired.
    bool m_due = false;
};

} // namespace kelvra
