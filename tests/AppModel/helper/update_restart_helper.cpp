// update_restart_helper <bundle path>: an application model watching the installed build at the
// bundle path. Once it runs, the record the test left at Contents/Info.plist.next is moved into
// place (a newer build installed behind it), the check-for-updates command runs and its Restart
// action is pressed, which relaunches and quits through the event loop. Exit code 3: no Restart.
// Its process id goes into KELVRA_RELAUNCH_OLD_PID for the relaunched program.
#include <QGuiApplication>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <system_error>

#include "AppModel/AppModel.h"
#include "Settings/SettingsStore.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QString bundle = QString::fromLocal8Bit(argv[1]);
    qputenv("KELVRA_RELAUNCH_OLD_PID", QByteArray::number(QCoreApplication::applicationPid()));
    kelvra::AppModel model(kelvra::AppSettings{}, std::make_unique<kelvra::SettingsStore>());
    model.setUpdateMonitor(std::make_unique<kelvra::UpdateMonitor>(bundle));
    const std::filesystem::path contents = std::filesystem::path(argv[1]) / "Contents";
    std::error_code error;
    std::filesystem::rename(contents / "Info.plist.next", contents / "Info.plist", error);
    if (error)
        return 4;
    QTimer::singleShot(0, &model, [&] {
        model.checkForUpdates();
        for (const kelvra::Toast& toast : model.toasts()) {
            if (toast.action && toast.action->label == "Restart") {
                toast.action->handler();
                return;
            }
        }
        QCoreApplication::exit(3);
    });
    return app.exec();
}
