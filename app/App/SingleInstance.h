#pragma once

#include <QLockFile>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class QLocalServer;

namespace kelvra {

// One running application per data profile. The first process holds a lock file in the data
// directory for its whole life and listens on a local socket beside it; a later start finds the
// lock held, asks the running one over the socket to bring its main window back, and exits. This
// also keeps two processes from writing the same stores.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    // The request a later start sends, and the running one's answer.
    static constexpr const char* revealRequest = "reveal\n";
    static constexpr const char* revealAnswer = "ok\n";

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the data directory for this process. False when another process holds it: the
    // caller should then call handOver and exit.
    bool claim();
    // Asks the process holding the data directory to reveal its window; true once it answered.
    // Waits up to `timeout` for it (it may still be starting).
    static bool handOver(std::chrono::milliseconds timeout);
    // After a successful claim: listens for later starts; `reveal` runs on the main thread for
    // each one.
    bool listen(std::function<void()> reveal);

private:
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    std::function<void()> m_reveal;
};

} // namespace kelvra
