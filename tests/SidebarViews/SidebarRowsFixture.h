#pragma once

#include "SidebarFixture.h"

#include "SidebarViews/WorkspaceCard.h"
#include "SidebarViews/WorkspaceCardsPanel.h"
#include "SidebarViews/WorkspaceGroupHeader.h"
#include "Workspaces/GroupingNotation.h"

#include <QMenu>

namespace kelvra::test {

// The cards panel over the model of SidebarTest, shown in a window of its own.
class SidebarPanelTest : public SidebarTest {
public:
    ~SidebarPanelTest() override;

    WorkspaceCardsPanel& showPanel(double width = 260);
    WorkspaceCard* card(char letter) const { return panel->card(workspaceID(letter)); }
    WorkspaceGroupHeader* header(char letter) const { return panel->header(groupID(letter)); }
    // The model's agent-state bump, as the trackers' changes cause it.
    void bumpAgentState();
    void hover(QWidget* widget, bool inside);

    // The texts of a menu's entries in order, separators as "-", submenus as "<title>>".
    static std::vector<QString> entries(const QMenu& menu);
    static QAction* action(const QMenu& menu, const QString& text);
    // Triggers the entry `path` ("Workspace color/Red") of the widget's context menu.
    static void choose(SidebarRowWidget& row, const QString& path);

    std::unique_ptr<WorkspaceCardsPanel> panel;
};

} // namespace kelvra::test
