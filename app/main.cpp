#include <QApplication>

#include <chrono>

#include "App/AppDelegate.h"
#include "App/MainWindow.h"
#include "App/SingleInstance.h"
#include "AppModel/AppModel.h"
#include "Process/ProcessSignals.h"
#include "Security/SessionBus.h"

int main(int argc, char** argv) {
    // Before any thread starts: Qt's own threads take the dispositions set here.
    kelvra::ProcessSignals::applyApplicationPolicy();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KelvraIDE"));
    kelvra::SessionBus::refuseAutolaunch();

    // A second start of the same data profile hands over to the running one and leaves its
    // stores alone.
    kelvra::SingleInstance instance;
    if (!instance.claim())
        return kelvra::SingleInstance::handOver(std::chrono::seconds(10)) ? 0 : 1;

    // The flush is connected before the model, so on quit it runs ahead of the model's own
    // quit-time writes and in its order.
    QPointer<kelvra::AppModel> model;
    kelvra::AppDelegate delegate(application, kelvra::AppDelegate::terminationSteps(model));
    kelvra::AppDelegate::handleTerminationSignals();

    kelvra::AppModel app{kelvra::StartupServices{}};
    model = &app;
    kelvra::MainWindow window(app);
    instance.listen([&window] { window.reveal(); });
    window.show();
    return QApplication::exec();
}
