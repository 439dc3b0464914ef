// relaunch_helper <bundle path>: relaunches into the bundle and quits. Its process id goes into
// KELVRA_RELAUNCH_OLD_PID, which the relaunched program inherits, so that a stand-in launcher can
// tell whether this process was still there when it started.
#include <QCoreApplication>
#include <QTimer>

#include "Updates/UpdateMonitor.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    qputenv("KELVRA_RELAUNCH_OLD_PID", QByteArray::number(QCoreApplication::applicationPid()));
    kelvra::UpdateMonitor monitor(QString::fromLocal8Bit(argv[1]));
    QTimer::singleShot(0, &monitor, &kelvra::UpdateMonitor::restartToUpdate);
    return app.exec();
}
