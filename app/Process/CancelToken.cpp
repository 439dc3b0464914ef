#include "Process/CancelToken.h"

#include <atomic>

#include <sys/eventfd.h>
#include <unistd.h>

namespace kelvra {

class CancelToken::State final {
public:
    State() : m_descriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~State() {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void cancel() {
        if (!m_cancelled.exchange(true) && m_descriptor >= 0)
            ::eventfd_write(m_descriptor, 1);
    }
    bool isCancelled() const { return m_cancelled.load(); }
    int descriptor() const { return m_descriptor; }

private:
    std::atomic<bool> m_cancelled{false};
    const int m_descriptor;
};

CancelToken::CancelToken() : m_state(std::make_shared<State>()) {}

void CancelToken::cancel() const {
    m_state->cancel();
}

bool CancelToken::isCancelled() const {
    return m_state->isCancelled();
}

int CancelToken::descriptor() const {
    return m_state->descriptor();
}

} // namespace kelvra
