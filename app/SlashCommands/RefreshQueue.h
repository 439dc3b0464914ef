#pragma once

#include <optional>
#include <utility>

namespace kelvra {

// One refresh at a time: a request made while one runs is kept (the latest replaces any earlier
// one) and handed back when the running refresh finishes.
template <class Request> class RefreshQueue final {
public:
    // True when the caller should start a refresh now; false when the request was queued.
    bool begin(Request request) {
        if (m_running) {
            m_queued = std::move(request);
            return false;
        }
        m_running = true;
        return true;
    }

    // Ends the running refresh and gives the request queued meanwhile, if any.
    std::optional<Request> finish() {
        m_running = false;
        return std::exchange(m_queued, std::nullopt);
    }

    bool isRunning() const { return m_running; }

private:
    bool m_running = false;
    std::optional<Request> m_queued;
};

} // namespace kelvra
