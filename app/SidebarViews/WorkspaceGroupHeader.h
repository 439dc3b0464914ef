#pragma once

#include <QVariantAnimation>

#include "SidebarViews/SidebarGhostButtonStyle.h"
#include "SidebarViews/SidebarRowWidget.h"
#include "Workspaces/WorkspaceGroup.h"

namespace kelvra {

class AppModel;
class AwaitingDot;
class SidebarSpinner;

// The row of one workspace group: a folder (a chevron under the pointer), the group's name, and
// while folded a mark of its members' waiting or working agents; under the pointer a "+" opens the
// preset wizard for the group. A click folds or unfolds it, a double click renames it, and its
// context menu colours, folds, adds to, moves, ungroups and closes it, all through the application
// model. The cards panel makes one above each group's first member and hands it the group as read
// when the rows were built, its members' agent summary and its drop indicator.
class WorkspaceGroupHeader final : public SidebarRowWidget {
    Q_OBJECT

public:
    WorkspaceGroupHeader(AppModel& app, WorkspaceGroup group, QWidget* parent = nullptr);

    const WorkspaceGroup& group() const { return m_group; }
    void setGroup(WorkspaceGroup group);
    // The members' waiting count and whether one of them has a working agent.
    void setAgentSummary(int waiting, bool working);
    void refresh();

    // The active workspace is a member and no full-window page covers the workspaces.
    bool containsActiveTab() const;
    enum class StatusMark { none, waiting, working };
    // Only while folded: the dot before the spinner.
    StatusMark statusMark() const;
    QString statusToolTip() const;
    QString rowToolTip() const;
    double nameOpacity() const;
    bool nameIsMedium() const;
    // Degrees: −90 while folded (pointing to the trailing side), 0 while open.
    double chevronAngle() const { return m_chevron.currentValue().toDouble(); }

    SidebarGhostButton* newWorkspaceButton() const { return m_plus; }
    AwaitingDot* awaitingDot() const { return m_awaitingDot; }
    SidebarSpinner* spinner() const { return m_spinner; }

    QMenu* buildContextMenu() override;
    void finishAnimations() override;

protected:
    void singleClick() override;
    QString renameSeed() const override { return QString::fromStdString(m_group.name); }
    void commitRename(const QString& text) override;
    QRect renameFieldRect() const override;
    void hoverChanged() override;

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void layoutTrailing();
    QRectF nameRect() const;
    double trailingLeft() const;

    AppModel& m_app;
    WorkspaceGroup m_group;
    int m_waiting = 0;
    bool m_working = false;
    QVariantAnimation m_chevron;
    SidebarGhostButton* m_plus = nullptr;
    AwaitingDot* m_awaitingDot = nullptr;
    SidebarSpinner* m_spinner = nullptr;
};

} // namespace kelvra
