#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>

#include "crew-kit/CrewRequest.h"
#include "crew-kit/CrewResponse.h"

namespace kelvra::crew {

// The server end of the crew socket. Each connection carries one exchange: the listener checks
// that the peer runs as this user, reads one request line and hands it to the handler, then
// writes the handler's answer and closes. No event loop of its own: accepting runs on one
// thread, and each connection is read and answered on a thread of its own, at most
// `maxConnections` at once, so a slow handler never delays other clients. The application owns
// one listener per socket path and starts and stops it with the crew setting.
class CrewSocketListener final {
public:
    struct Peer {
        std::optional<std::int32_t> processID; // absent when the system does not tell it
        bool operator==(const Peer&) const = default;
    };

    // Completes one request. May be called from any thread, at any time before the handler
    // deadline; the first call wins and later ones do nothing. A request whose reply never
    // comes is closed without an answer when the deadline passes.
    class Reply final {
    public:
        void operator()(CrewResponse response) const;

    private:
        friend class CrewSocketListener;
        struct State;
        explicit Reply(std::shared_ptr<State> state);
        std::shared_ptr<State> m_state;
    };

    // Called on the connection's thread. It may answer at once or keep the Reply and answer
    // later from elsewhere (the application hops to its main thread). It is never called after
    // the listener has been destroyed.
    using Handler = std::function<void(CrewRequest, Peer, Reply)>;

    CrewSocketListener(std::string path, Handler handler);
    ~CrewSocketListener();
    CrewSocketListener(const CrewSocketListener&) = delete;
    CrewSocketListener& operator=(const CrewSocketListener&) = delete;

    // Binds and listens; throws CrewSocketError. Does nothing while already listening. A file
    // already at the path is replaced only when it is a socket owned by this user.
    void start();
    // Stops accepting and removes the socket file if it is still the one this listener made.
    // Connections already accepted finish their exchange.
    void stop();
    bool isRunning() const;

    const std::string& path() const { return m_path; }

    // Receive and send time-out while a request line is read.
    double requestTimeout() const;
    void setRequestTimeout(double seconds);
    // How long a connection waits for the handler's reply before it is closed unanswered.
    double handlerDeadline() const;
    void setHandlerDeadline(double seconds);
    // The most connections read or answered at once; further clients wait in the backlog.
    int maxConnections() const;
    void setMaxConnections(int count);

private:
    struct Shared;
    struct Run;
    struct FileIdentity {
        dev_t device;
        ino_t inode;
    };

    std::string m_path;
    std::shared_ptr<Shared> m_shared;
    mutable std::mutex m_lock;
    int m_listenFd = -1;
    std::shared_ptr<Run> m_run;
    std::thread m_acceptThread;
    std::optional<FileIdentity> m_boundFile;
};

} // namespace kelvra::crew
