#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QApplication;

namespace kelvra {

class AppModel;

// What the application does around its model's life: the flush of pending state before the
// process ends, and the ways a process ends that lead to it. Quit, the session manager's commit
// request and SIGTERM, SIGINT and SIGHUP all end in one quit, whose aboutToQuit runs the flush, so
// nothing waiting is lost on logout or on `kill` either. One per process, made by the entry.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    struct Step {
        std::string name;
        std::function<void()> run;
    };

    // `steps` run in order at each flush; connected to the application's aboutToQuit and commit
    // request. Installs itself as the process's delegate.
    AppDelegate(QApplication& application, std::vector<Step> steps, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The flush of this build, in order. `app` is read when the flush runs, so the list can be
    // made before the model exists; null then skips the model's own step.
    static std::vector<Step> terminationSteps(const QPointer<AppModel>& app);

    // Runs the installed delegate's steps, synchronously on the main thread; nothing when no
    // delegate is installed. A step's failure is its own: every step runs.
    static void flushForTermination();
    // For the relaunch after a restored backup: the flush, then the process ends with status 0
    // without running the quit path (so the flush runs once).
    [[noreturn]] static void flushAndExit();

    // SIGTERM, SIGINT and SIGHUP quit the application through a self-pipe: the handler only
    // writes a byte, and the quit runs on the main thread. Installed once per process; later
    // calls change nothing.
    static void handleTerminationSignals();

private:
    void run() const;

    std::vector<Step> m_steps;
};

} // namespace kelvra
