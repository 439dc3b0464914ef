#include "App/MainWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KelvraIDE"));
    kelvra::MainWindow window;
    window.show();
    return QApplication::exec();
}
