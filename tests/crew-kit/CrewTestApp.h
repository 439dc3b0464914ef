#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "crew-kit/CrewSocketListener.h"

namespace kelvra::crew::fixture {

// A stand-in application on a real crew socket: answers "hello" as configured and echoes every
// other request, and records what it received.
class CrewTestApp final {
public:
    explicit CrewTestApp(std::string path, bool recognize = true, std::string refusal = "Not in a crew.");
    ~CrewTestApp();

    CrewSocketListener& listener() { return *m_listener; }
    std::vector<CrewRequest> received() const;
    std::size_t count(const std::string& op) const;

    // Replaces the answer to every request but "hello".
    void setAnswer(std::function<void(const CrewRequest&, CrewSocketListener::Reply)> answer);

private:
    mutable std::mutex m_mutex;
    std::vector<CrewRequest> m_received;
    std::function<void(const CrewRequest&, CrewSocketListener::Reply)> m_answer;
    std::unique_ptr<CrewSocketListener> m_listener;
};

// A gate a test opens once; waiters block until then.
class Latch final {
public:
    void open();
    void wait();
    bool waitFor(double seconds);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Connects to a socket, writes `bytes` (then shuts the writing side when `shutWrite`), and
// returns everything received until the server closes (or the time-out passes).
std::string rawExchange(const std::string& path, const std::string& bytes, bool shutWrite, double timeoutSeconds = 10);

} // namespace kelvra::crew::fixture
