#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "SidebarViews/WorkspaceSidebarRows.h"
#include "Workspaces/WorkspaceSidebarDrag.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace kelvra {

class AppModel;
class DropLine;
class HostStatsMonitor;
class SidebarBottomBar;
class SidebarCountRoll;
class SidebarRowWidget;
class SidebarUpdateStrip;
class WhatsNewCard;
class WorkspaceCard;
class WorkspaceGroupHeader;
template <class Style> class StyledButtonBody;
struct SidebarGhostButtonStyle;

// The sidebar column of the main window: the navigation menu, the "Workspaces" bar with the count
// and the new-workspace button, the scrolling list of group headers and workspace cards with their
// drag and drop, the what's-new card, the update strip, the host statistics and the bottom bar.
// It reads the application model and calls its operations; it owns only its drag state and host
// statistics monitor, made with it. Rows are rebuilt from the model on every change and keep their
// widgets by row id; agent states are judged again at every agent-state change. The main window
// creates it with the width it wants and places it in its sidebar slot.
class WorkspaceCardsPanel final : public QWidget {
    Q_OBJECT

public:
    WorkspaceCardsPanel(AppModel& app, double width, QWidget* parent = nullptr);
    ~WorkspaceCardsPanel() override;

    void setRequestedWidth(double width);
    // The navigation menu belongs to the main window; it goes under the top spacer.
    void setNavigationMenu(QWidget* menu);

    WorkspaceSidebarDrag& drag() const { return *m_drag; }
    HostStatsMonitor& hostStats() const { return *m_hostStats; }
    const std::vector<WorkspaceSidebarRow>& rows() const { return m_rows; }
    SidebarRowWidget* rowWidget(const std::string& rowID) const;
    WorkspaceCard* card(const Uuid& workspace) const;
    WorkspaceGroupHeader* header(const Uuid& group) const;
    QWidget* endZone() const { return m_endZone; }
    // The line that shows the current landing (or showed the last one while it fades out).
    DropLine* dropLine() const { return m_dropLines[m_currentLine]; }
    // The card while it is shown; not one that is on its way out.
    WhatsNewCard* whatsNewCard() const { return m_whatsNew; }
    WhatsNewCard* leavingWhatsNewCard() const;
    SidebarUpdateStrip* updateStrip() const { return m_updateStrip; }
    SidebarBottomBar* bottomBar() const { return m_bottomBar; }
    StyledButtonBody<SidebarGhostButtonStyle>* newWorkspaceButton() const { return m_newWorkspace; }
    // The count beside "Workspaces"; empty without workspaces.
    QString countText() const;
    SidebarCountRoll* countRoll() const { return m_count; }
    static QString newWorkspaceToolTip(const std::optional<QString>& chord);

    // Jumps every row's animations to their end (tests, pictures).
    void finishAnimations();

signals:
    // A drag of a card or header is about to start (the Xvfb probe reports it).
    void dragStarting(const WorkspaceSidebarDrag::Item& item);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void refreshAgentStates();
    void refreshIndicators();
    void refreshWhatsNew();
    void layRowsNow();
    void refreshTheme();
    SidebarRowWidget* makeRowWidget(const WorkspaceSidebarRow& row);
    std::optional<WorkspaceSidebarDrag::Landing> resolve(const std::string& rowID, const WorkspaceSidebarDrag::Item& item,
                                                         WorkspaceGroupingLogic::Placement placement) const;
    void startDrag(const std::string& rowID);

    AppModel& m_app;
    WorkspaceSidebarDrag* m_drag;
    HostStatsMonitor* m_hostStats;
    std::vector<WorkspaceSidebarRow> m_rows;
    std::unordered_map<std::string, SidebarRowWidget*> m_rowWidgets;

    QVBoxLayout* m_stack = nullptr;
    QPointer<QWidget> m_navigationMenu;
    QWidget* m_navDivider = nullptr;
    QLabel* m_title = nullptr;
    SidebarCountRoll* m_count = nullptr;
    StyledButtonBody<SidebarGhostButtonStyle>* m_newWorkspace = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_rowsHost = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QWidget* m_endZone = nullptr;
    // Two lines, so one can fade out where it was while the other fades in at the new place.
    std::array<DropLine*, 2> m_dropLines{};
    std::size_t m_currentLine = 0;
    QVBoxLayout* m_whatsNewSlot = nullptr;
    WhatsNewCard* m_whatsNew = nullptr;
    QPointer<QWidget> m_leavingWhatsNew;
    SidebarUpdateStrip* m_updateStrip = nullptr;
    QWidget* m_footer = nullptr;
    class SidebarHostStatsView* m_hostStatsView = nullptr;
    QWidget* m_divider = nullptr;
    SidebarBottomBar* m_bottomBar = nullptr;
};

} // namespace kelvra
