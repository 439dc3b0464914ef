#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace kelvra {

// An opt-in record, for benchmarks, of how long the interface takes to show a typed key and to
// draw a frame: KELVRA_LATENCY_TRACE names a file that gets one line per measurement,
// "key_echo_us <n>" from a key event in a terminal view to the end of the first frame drawn after
// that view's content changed, "key_content_us <n>" from that key event to the change itself (the
// rest is waiting for and drawing the frame), and "frame_us <n>" per frame of the main window. Unset, there is no
// trace and each hook costs one null check.
class LatencyTrace final {
public:
    using Clock = std::chrono::steady_clock;

    // The process's trace, none when the variable is unset or names no writable file.
    static LatencyTrace* active() { return s_active; }
    // Replaces the process's trace with one appending to `path` (none for an empty path).
    static void start(const std::string& path);

    explicit LatencyTrace(std::FILE* file);
    ~LatencyTrace();
    LatencyTrace(const LatencyTrace&) = delete;
    LatencyTrace& operator=(const LatencyTrace&) = delete;

    // `view` is whichever widget took the key; later keys before its echo do not restart the timing.
    void keyPressed(const void* view, Clock::time_point at);
    void contentChanged(const void* view, Clock::time_point at);
    // A frame drawn from `begin` to `end`; it ends a key's timing when the key's view changed first.
    void frameDrawn(Clock::time_point begin, Clock::time_point end);

private:
    void write(const char* kind, Clock::duration duration);

    static LatencyTrace* s_active;
    std::FILE* m_file;
    const void* m_keyView = nullptr;
    std::optional<Clock::time_point> m_keyAt;
    std::optional<Clock::time_point> m_echoedAt;
};

} // namespace kelvra
