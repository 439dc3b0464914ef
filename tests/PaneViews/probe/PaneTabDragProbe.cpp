// Shows a frameless window whose 38-point title row holds a pane-tab strip of three tabs on its
// left and free space on its right, and moves the window by its title row through
// TitleRowWindowDrag. Reports on standard output, one line each:
//   ready <window id> <tab x> <tab y> <free x> <free y>   (global points of the first tab and of
//                                                           the free space)
//   movable <0|1>       the window's movability changed
//   system-move         the helper handed a move to the window manager
//   order-changed       a tab was dropped elsewhere
// Quits when its standard input closes.

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <unistd.h>

#include "AppModel/AppModel.h"
#include "DesignSystem/WindowMovability.h"
#include "PaneViews/PaneTabCell.h"
#include "PaneViews/PaneTabStrip.h"
#include "Settings/SettingsStore.h"

using namespace kelvra;

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class MovabilityReporter final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::DynamicPropertyChange)
            say(QStringLiteral("movable %1").arg(WindowMovability::isMovable(static_cast<QWindow*>(watched)) ? 1 : 0));
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    AppModel app(AppSettings{}, std::make_unique<SettingsStore>());

    WorkspaceTab::Fields fields;
    fields.id = Uuid::random();
    for (int i = 0; i < 3; ++i)
        fields.paneTabs.push_back(WorkspaceTab::PaneTab::forLeaf({Uuid::random(), PaneKind::terminal, std::nullopt}));
    auto workspace = std::make_shared<WorkspaceTab>(std::move(fields));
    QObject::connect(workspace.get(), &WorkspaceTab::paneTabsChanged, [] { say(QStringLiteral("order-changed")); });

    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(200, 200, 700, 200);
    auto* titleRow = new QWidget(&window);
    titleRow->setGeometry(0, 0, 700, int(PaneTabStripGeometry::height));
    auto* strip = new PaneTabStrip(app, workspace, titleRow);
    strip->setGeometry(4, 0, 400, int(PaneTabStripGeometry::height));
    auto* drag = new TitleRowWindowDrag(titleRow);
    drag->setSystemMove([](QWindow* handle) {
        say(QStringLiteral("system-move"));
        return handle->startSystemMove();
    });
    window.show();

    MovabilityReporter reporter;
    window.windowHandle()->installEventFilter(&reporter);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            application.quit();
    });

    std::function<void()> announce;
    announce = [&] {
        // Where the window manager put the window is known once it is shown on screen.
        if (!window.windowHandle()->isExposed()) {
            QTimer::singleShot(20, &window, announce);
            return;
        }
        PaneTabCell* first = strip->cells().front();
        const QPoint tab = first->mapToGlobal(first->rect().center());
        const QPoint free = titleRow->mapToGlobal(QPoint(600, 19));
        say(QStringLiteral("ready %1 %2 %3 %4 %5")
                .arg(window.winId())
                .arg(tab.x())
                .arg(tab.y())
                .arg(free.x())
                .arg(free.y()));
    };
    QMetaObject::invokeMethod(&window, announce, Qt::QueuedConnection);
    return application.exec();
}
