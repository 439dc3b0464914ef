// Shows a window holding only the workspace cards panel over an application model of three
// ungrouped workspaces titled "one", "two" and "three". Reports on standard output, one line each:
//   layout <path>                             where the model saves session_layout.json
//   ready <window id> <from x> <from y> <to x> <to y>
//                                             global points of the "one" card's middle and of the
//                                             lower half of the "three" card
//   drag-started                              a card drag began
//   order <titles>                            the workspaces' order changed
// Quits when its standard input closes.

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <unistd.h>

#include "AppModel/AppModel.h"
#include "AppModel/SessionSnapshot.h"
#include "AppModel/WorkspaceTab.h"
#include "Settings/SettingsStore.h"
#include "SidebarViews/WorkspaceCard.h"
#include "SidebarViews/WorkspaceCardsPanel.h"

using namespace kelvra;

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    AppModel app(AppSettings{}, std::make_unique<SettingsStore>());
    for (const char* title : {"one", "two", "three"}) {
        WorkspaceTab::Fields fields;
        fields.id = Uuid::random();
        fields.customTitle = title;
        fields.paneTabs.push_back(WorkspaceTab::PaneTab::forLeaf({Uuid::random(), PaneKind::terminal, std::nullopt}));
        app.addWorkspace(std::make_shared<WorkspaceTab>(std::move(fields)));
    }
    QObject::connect(&app, &AppModel::tabsChanged, [&] {
        QStringList titles;
        for (const auto& workspace : app.tabs())
            titles << QString::fromStdString(workspace->customTitle().value_or("?"));
        say(QStringLiteral("order ") + titles.join(' '));
    });
    say(QStringLiteral("layout ") + QString::fromStdString(SessionSnapshot::filePath().string()));

    WorkspaceCardsPanel panel(app, 260);
    QObject::connect(&panel, &WorkspaceCardsPanel::dragStarting, [] { say(QStringLiteral("drag-started")); });
    panel.setGeometry(100, 100, 260, 600);
    panel.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            application.quit();
    });

    std::function<void()> announce;
    announce = [&] {
        if (!panel.windowHandle() || !panel.windowHandle()->isExposed()) {
            QTimer::singleShot(20, &panel, announce);
            return;
        }
        WorkspaceCard* from = panel.card(app.tabs()[0]->id());
        WorkspaceCard* to = panel.card(app.tabs()[2]->id());
        const QPoint start = from->mapToGlobal(from->rect().center());
        const QPoint end = to->mapToGlobal(QPoint(to->width() / 2, to->height() - 5));
        say(QStringLiteral("ready %1 %2 %3 %4 %5")
                .arg(panel.winId())
                .arg(start.x())
                .arg(start.y())
                .arg(end.x())
                .arg(end.y()));
    };
    QMetaObject::invokeMethod(&panel, announce, Qt::QueuedConnection);
    return application.exec();
}
