#include "App/MainWindow.h"
#include "Process/ProcessSignals.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Before any thread starts: Qt's own threads take the dispositions set here.
    kelvra::ProcessSignals::applyApplicationPolicy();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KelvraIDE"));
    kelvra::MainWindow window;
    window.show();
    return QApplication::exec();
}
