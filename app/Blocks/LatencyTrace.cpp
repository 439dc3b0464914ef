#include "Blocks/LatencyTrace.h"

#include <cstdlib>
#include <utility>

namespace kelvra {

namespace {

LatencyTrace* fromEnvironment() {
    const char* path = std::getenv("KELVRA_LATENCY_TRACE");
    if (!path || !*path)
        return nullptr;
    std::FILE* file = std::fopen(path, "a");
    return file ? new LatencyTrace(file) : nullptr;
}

} // namespace

LatencyTrace* LatencyTrace::s_active = fromEnvironment();

void LatencyTrace::start(const std::string& path) {
    delete std::exchange(s_active, nullptr);
    if (path.empty())
        return;
    if (std::FILE* file = std::fopen(path.c_str(), "a"))
        s_active = new LatencyTrace(file);
}

LatencyTrace::LatencyTrace(std::FILE* file) : m_file(file) {
    // Whole lines reach the file as they are written: a reader polls it while the program runs.
    std::setvbuf(m_file, nullptr, _IOLBF, 256);
}

LatencyTrace::~LatencyTrace() { std::fclose(m_file); }

void LatencyTrace::keyPressed(const void* view, Clock::time_point at) {
    if (m_keyAt && m_keyView == view)
        return;
    m_keyView = view;
    m_keyAt = at;
    m_echoedAt.reset();
}

void LatencyTrace::contentChanged(const void* view, Clock::time_point at) {
    if (m_keyAt && view == m_keyView && !m_echoedAt) {
        m_echoedAt = at;
        write("key_content_us", *m_echoedAt - *m_keyAt);
    }
}

void LatencyTrace::frameDrawn(Clock::time_point begin, Clock::time_point end) {
    write("frame_us", end - begin);
    if (!m_keyAt || !m_echoedAt)
        return;
    write("key_echo_us", end - *m_keyAt);
    m_keyAt.reset();
    m_keyView = nullptr;
}

void LatencyTrace::write(const char* kind, Clock::duration duration) {
    std::fprintf(m_file, "%s %lld\n", kind,
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(duration).count()));
}

} // namespace kelvra
