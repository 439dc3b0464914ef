#include "App/MainWindow.h"

namespace kelvra {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("KelvraIDE"));
    setCentralWidget(new QWidget(this));
    resize(1280, 800);
}

} // namespace kelvra

#include "moc_MainWindow.cpp"
