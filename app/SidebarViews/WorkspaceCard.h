#pragma once

#include <memory>

#include "SidebarViews/SidebarRowWidget.h"
#include "SidebarViews/WorkspaceCardLogic.h"
#include "SidebarViews/WorkspaceSidebarRows.h"

namespace kelvra {

class AppModel;
class AwaitingDot;
class CloseHoverButton;
class SidebarSpinner;
class WorkspaceTab;

// The row of one workspace in the sidebar: its agents' status mark, its title, and its pane count
// or, under the pointer, a close button. A click activates the workspace, a double click renames
// it in place, and the context menu renames, colours, groups, moves and closes it. Every change
// goes through the application model or the workspace. The cards panel makes one per shown
// workspace and hands it its index, grouping, agent state and drop indicator.
class WorkspaceCard final : public SidebarRowWidget {
    Q_OBJECT

public:
    using StatusMark = WorkspaceCardLogic::StatusMark;

    WorkspaceCard(AppModel& app, std::shared_ptr<WorkspaceTab> tab, QWidget* parent = nullptr);

    const std::shared_ptr<WorkspaceTab>& tab() const { return m_tab; }
    void setRow(int index, bool isGrouped);
    int index() const { return m_index; }
    bool isGrouped() const { return m_isGrouped; }
    void setAgentState(const WorkspaceAgentState& state);
    // Re-reads the model (title, path, pane count, activity, theme).
    void refresh();

    // index is the active one and no full-window page covers the workspaces.
    bool isActive() const;
    StatusMark statusMark() const;
    QString statusToolTip() const;
    QString title() const { return m_title; }
    QString paneCountText() const;
    // How active the card is drawn now: follows isActive() with the structural spring.
    double activeAmount() const { return m_active.value(); }
    // Presentation amounts as drawn now.
    double titleOpacity() const;
    double backgroundOpacity() const;
    double paneCountOpacity() const;
    double quietIconOpacity() const;

    SidebarSpinner* spinner() const { return m_spinner; }
    AwaitingDot* awaitingDot() const { return m_awaitingDot; }
    CloseHoverButton* closeButton() const { return m_closeButton; }

    QMenu* buildContextMenu() override;
    void finishAnimations() override;

protected:
    void singleClick() override;
    QString renameSeed() const override;
    void commitRename(const QString& text) override;
    QRect renameFieldRect() const override;
    void hoverChanged() override;

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void layoutStatus();
    void followActive();
    QRectF statusRect() const;
    QRectF trailingRect() const;
    double trailingWidth() const;
    QRectF titleRect() const;

    AppModel& m_app;
    std::shared_ptr<WorkspaceTab> m_tab;
    int m_index = 0;
    bool m_isGrouped = false;
    WorkspaceAgentState m_agents;
    QString m_title;
    QString m_toolTip;
    int m_paneCount = 1;
    SidebarSpinner* m_spinner = nullptr;
    AwaitingDot* m_awaitingDot = nullptr;
    CloseHoverButton* m_closeButton = nullptr;
    SpringValue m_active;
};

} // namespace kelvra
