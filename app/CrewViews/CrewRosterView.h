#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "Agents/CLIAgent.h"
#include "Crew/CrewMember.h"
#include "Crew/CrewPresence.h"
#include "core/Uuid.h"

class QLabel;
class QVBoxLayout;

namespace kelvra {

class AppModel;
class CrewPopoverHeader;
class CrewRosterRow;

// What one roster row shows, read afresh from the models on every render.
struct CrewRosterRowLook final {
    QString glyph;
    bool isOrchestrator = false;
    QString name;
    QColor nameColor;
    QString agentName;
    bool isThisPane = false;
    QString place;
    QString task; // empty: no task line
    QString presenceWord;
    QColor presenceColor;
    QString toolTip;
    QString accessibleName;
};

// The crew roster of one workspace, the content of the crew badge's popover: the header with the
// workspace's title and the member count, one row per member in the crew model's order, and the
// footnote. It copies no crew data: every render reads the members, presences, sessions and the
// theme again, and it renders again whenever the crew or the agents' state changes. Its only
// state is the row under the pointer. Created by CrewBadgeButton, each time the popover opens.
class CrewRosterView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 380;

    CrewRosterView(AppModel& app, Uuid workspaceID, std::optional<Uuid> focusedPaneID, std::function<void()> onDismiss,
                   QWidget* parent = nullptr);
    ~CrewRosterView() override;

    AppModel& app() const { return m_app; }
    const std::optional<Uuid>& hoveredPaneID() const { return m_hoveredPaneID; }
    const std::optional<Uuid>& focusedPaneID() const { return m_focusedPaneID; }
    const std::vector<CrewRosterRow*>& rows() const { return m_rows; }
    CrewRosterRow* row(const Uuid& pane) const;
    CrewPopoverHeader* header() const { return m_header; }
    QString footnote() const;

    // The place line: a worktree's folder and branch, else the pane's folder and branch
    // ("shared · " first for a worker).
    static QString placeText(const AppModel& app, const CrewMember& member);
    static QString presenceWord(const CrewPresence& presence);
    static QColor presenceColor(const Theme& theme, const CrewPresence& presence);
    CrewRosterRowLook look(const CrewMember& member) const;

    // The pointer entered or left a member's row; leaving clears only that row's own highlight.
    void rowEntered(const Uuid& pane);
    void rowLeft(const Uuid& pane);
    // A click on the row: the member's pane is shown and the popover closes.
    void activateRow(const Uuid& pane);
    void makeOrchestrator(const Uuid& pane);
    // Renders the rows again now rather than on the next turn of the event loop.
    void renderNow();

    QSize sizeHint() const override;

signals:
    // The row under the pointer changed.
    void hoverChanged();

private:
    void scheduleRender();

    AppModel& m_app;
    Uuid m_workspaceID;
    std::optional<Uuid> m_focusedPaneID;
    std::function<void()> m_onDismiss;
    std::optional<Uuid> m_hoveredPaneID;
    CrewPopoverHeader* m_header = nullptr;
    QWidget* m_firstRule = nullptr;
    QWidget* m_secondRule = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QLabel* m_footnote = nullptr;
    std::vector<CrewRosterRow*> m_rows;
    bool m_renderPending = false;
};

} // namespace kelvra
