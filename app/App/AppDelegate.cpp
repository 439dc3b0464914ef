#include "App/AppDelegate.h"

#include "Crew/CrewModel.h"
#include "Memory/MemoryModel.h"

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>

#include "AppModel/AppModel.h"

namespace kelvra {

namespace {

AppDelegate* installedDelegate = nullptr;
// Written by the signal handler, read by the notifier; both ends stay open for the process.
std::array<int, 2> signalPipe{-1, -1};

void onTerminationSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
    errno = saved;
}

} // namespace

AppDelegate::AppDelegate(QApplication& application, std::vector<Step> steps, QObject* parent)
    : QObject(parent), m_steps(std::move(steps)) {
    installedDelegate = this;
    connect(&application, &QCoreApplication::aboutToQuit, this, &AppDelegate::run);
    // The session may end the process right after the commit request: flush now, then quit.
    connect(&application, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        run();
        QCoreApplication::quit();
    });
}

AppDelegate::~AppDelegate() {
    if (installedDelegate == this)
        installedDelegate = nullptr;
}

// In the order the stores depend on each other: recorders are sealed before the models that
// launched them write their state, and the layout (which names the panes) comes last.
std::vector<AppDelegate::Step> AppDelegate::terminationSteps(const QPointer<AppModel>& app) {
    std::vector<Step> steps;
    // 1. Memory capture: every live memory model seals its open session journals.
    steps.push_back({"memoryCapture", [] {
                         for (MemoryModel* memory : MemoryModel::registry())
                             memory->sealAll();
                     }});
    // 2. Crew: each crew model's pending save written at once, its socket listener stopped.
    steps.push_back({"crew", [] { CrewModel::flushAllForTermination(); }});
    // 3. Swarms: SwarmModel::flushAllPendingSaves() - joins with the swarm model.
    // 4. Races: RaceModel::flushAllPendingSaves() - joins with the race model.
    // 5. Automation runs: AutomationsModel::flushAllPendingSaves() drains the run store's save
    //    queue - joins with the automations model.
    // 6. Claude chats: every live chat model's shutdown() - joins with the chat model.
    // 7. The application model's own waiting saves: the layout, pane scrollback and the command
    //    log, written at once rather than lost with their debounce.
    steps.push_back({"applicationModel", [app] {
                         if (app)
                             app->flushPendingSaves();
                     }});
    return steps;
}

void AppDelegate::flushForTermination() {
    if (installedDelegate)
        installedDelegate->run();
}

void AppDelegate::flushAndExit() {
    flushForTermination();
    std::fflush(nullptr);
    ::_exit(0);
}

void AppDelegate::run() const {
    for (const Step& step : m_steps) {
        try {
            step.run();
        } catch (const std::exception&) {
            // A failing store must not stop the later steps or the termination.
        }
    }
}

void AppDelegate::handleTerminationSignals() {
    if (signalPipe[0] >= 0)
        return;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0)
        return;
    signalPipe = {ends[0], ends[1]};
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        while (::read(signalPipe[1], bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace kelvra
