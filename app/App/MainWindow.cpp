#include "App/MainWindow.h"

#include "App/RootView.h"

namespace kelvra {

MainWindow::MainWindow(AppModel& app, QWidget* parent) : QMainWindow(parent), m_root(new RootView(app, this)) {
    setWindowTitle(QStringLiteral("KelvraIDE"));
    setCentralWidget(m_root);
    setMinimumSize(minimumWidth, minimumHeight);
    resize(1280, 800);
}

void MainWindow::reveal() {
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

} // namespace kelvra

#include "moc_MainWindow.cpp"
