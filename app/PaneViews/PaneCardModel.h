#pragma once

#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "AgentAccounts/PaneAgentAccount.h"
#include "PaneViews/PaneCardMounts.h"
#include "Panes/PaneActivation.h"
#include "Panes/PaneDragController.h"
#include "Panes/PaneHeaderPlan.h"
#include "Panes/PaneLeaf.h"
#include "Theme/Color.h"

namespace kelvra {

class AppModel;
struct AppSettings;
class CLIAgentSessionTracker;
struct Theme;

// What the pane's content area shows.
struct PaneContentChoice {
    enum class Form { view, notice, placeholder };

    Form form = Form::placeholder;
    // The one-line notice of a missing per-pane model.
    QString notice;
    // The per-pane model the view shows; a different model under the same pane gets a new view.
    const void* model = nullptr;

    bool operator==(const PaneContentChoice&) const = default;
};

// The status group at the left of the header: an agent's dot, callsign and seat, or the dimmed
// seat of a crew member whose agent is not running.
struct PaneStatusGroup {
    enum class Form { none, agent, dormantCrew };

    Form form = Form::none;
    std::optional<Color> dot;
    std::optional<QString> callsign;
    Color callsignColor;
    QString callsignTooltip;
    bool showsCrewBadge = false;
    bool showsCrewMail = false;
    bool showsAccount = false;
    bool accountCompact = false;
};

// Everything the card of one leaf derives from the models, computed afresh on each call so the
// card never caches model state. Widget-free: the card and its header read it on every redraw,
// and tests drive it directly. Made by the card; lives as long as it.
class PaneCardModel final {
public:
    PaneCardModel(AppModel& app, WorkspaceTab& tab, PaneLeaf leaf, const PaneCardMounts& mounts,
                  PaneDragController* dragController);

    const PaneLeaf& leaf() const { return m_leaf; }
    AppModel& app() const { return m_app; }
    WorkspaceTab& tab() const { return m_tab; }
    PaneDragController* dragController() const { return m_drag.data(); }
    const PaneCardMounts& mounts() const { return m_mounts; }

    // Focuses the leaf's pane when it is another pane of the shown pane tab; nothing otherwise.
    PaneActivation activation() const;
    static PaneActivation activation(WorkspaceTab& tab, const Uuid& pane);

    bool isFocused() const;
    bool isMaximized() const;
    bool isAgentMenuOpen() const;
    bool isBeingDragged() const;
    // The pane tab holds more than one pane and none is maximized.
    bool canDrag() const;

    // Opacities of the two dimming layers, and whether the focus ring is drawn.
    double inactiveDimming() const;
    double dragDimming() const;
    bool showsFocusRing() const;
    Color ringColor() const;
    // The workspace's border colour, else its aura colour, else the accent; an index outside
    // the 256 terminal colours also takes the accent.
    static Color ringColor(const Theme& theme, std::optional<int> borderIndex, std::optional<int> auraIndex);

    // The tracker of the pane while it has detected an agent; null otherwise.
    CLIAgentSessionTracker* activeTracker() const;
    bool isRecycleNudging() const;
    static bool isRecycleNudging(PaneKind kind, const AppSettings& settings,
                                 std::optional<std::int64_t> tokens);
    std::optional<PaneAgentAccount> agentAccount() const;

    std::optional<std::string> crewMemberName() const;
    PaneHeaderPlan::Inputs planInputs() const;
    PaneHeaderPlan plan(double width) const;
    PaneStatusGroup statusGroup(const PaneHeaderPlan& plan) const;
    // The pane's display title, "Terminal" when the model cannot name it.
    QString title() const;
    // What the rename field starts with: the stored custom title, else the display title.
    QString renameSeed() const;

    PaneContentChoice content() const;
    // The per-pane model of that kind registered for the pane; null when none.
    static const void* paneModel(const AppModel& app, PaneKind kind, const Uuid& pane);
    static PaneContentChoice chooseContent(PaneKind kind, const void* model, bool viewMounted);

private:
    AppModel& m_app;
    WorkspaceTab& m_tab;
    PaneLeaf m_leaf;
    const PaneCardMounts& m_mounts;
    QPointer<PaneDragController> m_drag;
};

} // namespace kelvra
