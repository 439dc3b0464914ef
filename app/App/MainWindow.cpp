#include "App/MainWindow.h"

#include "App/AppMenuBar.h"
#include "App/ModalSheet.h"
#include "App/RootView.h"

namespace kelvra {

MainWindow::MainWindow(AppModel& app, QWidget* parent)
    : QMainWindow(parent), m_root(new RootView(app, this)), m_menus(new AppMenuBar(app, this)),
      m_sheet(new ModalSheet(app, this)) {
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
