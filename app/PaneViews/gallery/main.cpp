// The pane view gallery: a pane area of three panes with a pane drag under way, in a dark and a
// light theme, over the window's backdrop.

#include <QApplication>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QTimer>

#include "AppModel/AppModel.h"
#include "AppModel/WorkspaceTab.h"
#include "DesignSystem/MeshBackdrop.h"
#include "PaneViews/PaneContainerView.h"
#include "PaneViews/PaneTreeView.h"
#include "Panes/PaneDragController.h"
#include "Settings/SettingsStore.h"

using namespace kelvra;

namespace {

PaneLeaf titledLeaf(const char* title, PaneKind kind = PaneKind::terminal) {
    return {Uuid::random(), kind, std::string(title)};
}

// One theme: its own model (the theme is the model's), a workspace of three panes and the area
// showing it, with the first pane dragged onto the lower side of the third. The model outlives the
// column: the views hold it until Qt deletes them, after the column's own members are gone.
class ThemeColumn final : public QWidget {
public:
    explicit ThemeColumn(AppModel& app) : m_app(&app) {
        const PaneLeaf agent = titledLeaf("claude · refactor the session store");
        const PaneLeaf tests = titledLeaf("codex · tests");
        const PaneLeaf browser = titledLeaf("localhost:5173", PaneKind::browser);
        PaneBranch right{Uuid::random(), SplitAxis::vertical, {{1, tests}, {1, browser}}};
        PaneBranch root{Uuid::random(), SplitAxis::horizontal, {{1.2, agent}, {1, PaneNode(right)}}};
        m_workspace = std::make_shared<WorkspaceTab>(
            WorkspaceTab::Fields{Uuid::random(),
                                 {},
                                 {},
                                 {},
                                 {},
                                 {},
                                 {},
                                 {},
                                 {{Uuid::random(), std::nullopt, PaneNode(root), agent.id, {}}}});
        m_agent = agent;

        auto* backdrop = new AnimatedMeshBackdrop(m_app->theme(), 1.0, this);
        backdrop->lower();
        m_backdrop = backdrop;
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        m_view = new PaneTreeView(*m_app, m_workspace,
                                  PaneContainerView::factory(*m_app, std::make_shared<PaneCardMounts>()));
        layout->addWidget(m_view);
    }

    // Starts the drag once the area has its size: the agent pane over the lower half of the
    // browser pane.
    void dragUnderWay() {
        PaneDragController& controller = m_view->dragController();
        controller.begin(m_agent, *m_agent.customTitle, m_workspace->paneTree(), {90, 14});
        const auto browserFrame =
            PaneDragController::cardFrames(m_workspace->paneTree(), controller.gridSize()).back();
        const PaneRect agentFrame = *controller.frame(m_agent.id);
        controller.update(
            {browserFrame.second.minX() + 30 - agentFrame.x, browserFrame.second.maxY() - 70 - agentFrame.y});
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        m_backdrop->setGeometry(rect());
    }

private:
    AppModel* m_app;
    std::shared_ptr<WorkspaceTab> m_workspace;
    PaneLeaf m_agent;
    QWidget* m_backdrop = nullptr;
    PaneTreeView* m_view = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    // The models keep their settings in a home of their own, never the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    QApplication application(argc, argv);
    QString screenshot;
    const QStringList arguments = application.arguments();
    if (const auto index = arguments.indexOf(QStringLiteral("--screenshot"));
        index >= 0 && index + 1 < arguments.size())
        screenshot = arguments.at(index + 1);

    std::vector<std::unique_ptr<AppModel>> models;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Kelvra pane view gallery"));
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    std::vector<ThemeColumn*> columns;
    for (const char* name : {"Dark", "Light"}) {
        AppSettings settings;
        settings.themeName = name;
        models.push_back(std::make_unique<AppModel>(settings, std::make_unique<SettingsStore>()));
        auto* column = new ThemeColumn(*models.back());
        row->addWidget(column, 1);
        columns.push_back(column);
    }
    window.resize(1600, 640);
    window.show();
    QTimer::singleShot(100, &application, [&] {
        for (ThemeColumn* column : columns)
            column->dragUnderWay();
    });
    if (!screenshot.isEmpty()) {
        QTimer::singleShot(900, &application, [&] {
            window.grab().save(screenshot);
            application.quit();
        });
    }
    const int result = application.exec();
    QGuiApplication::restoreOverrideCursor();
    return result;
}
