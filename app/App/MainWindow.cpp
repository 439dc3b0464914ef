#include "App/MainWindow.h"

#include <QCoreApplication>

#include "App/AppMenuBar.h"
#include "App/ModalSheet.h"
#include "App/RootView.h"
#include "Blocks/LatencyTrace.h"

namespace kelvra {

MainWindow::MainWindow(AppModel& app, QWidget* parent)
    : QMainWindow(parent), m_root(new RootView(app, this)), m_menus(new AppMenuBar(app, this)),
      m_sheet(new ModalSheet(app, this)),
      m_framePacer([this] { QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority); }) {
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

bool MainWindow::event(QEvent* event) {
    // An update request draws every dirty widget of the window and flushes it: one frame. Qt
    // asks for no other while one is outstanding, so a held request keeps gathering the changes.
    if (event->type() == QEvent::UpdateRequest && !m_framePacer.admit())
        return true;
    LatencyTrace* trace = event->type() == QEvent::UpdateRequest ? LatencyTrace::active() : nullptr;
    if (!trace)
        return QMainWindow::event(event);
    const auto begin = LatencyTrace::Clock::now();
    const bool handled = QMainWindow::event(event);
    trace->frameDrawn(begin, LatencyTrace::Clock::now());
    return handled;
}

} // namespace kelvra

#include "moc_MainWindow.cpp"
