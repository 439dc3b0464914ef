#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Panes/PaneHeaderPlan.h"
#include "Panes/PaneKind.h"
#include "core/Uuid.h"

namespace kelvra {

class AppModel;
class WorkspaceTab;

// What a content view of one pane is built with.
struct PaneContentRequest {
    AppModel& app;
    WorkspaceTab& workspace;
    Uuid paneID;
    bool isPaneFocused = false;
    QWidget* parent = nullptr;
};

// A content view made for a pane, and how the card tells it that its pane gained or lost the
// focus (empty when the view does not care).
struct PaneContentView {
    QWidget* widget = nullptr;
    std::function<void(bool focused)> setPaneFocused;
};

// The views and model readings other features lend to the pane card. Every member is optional:
// an empty reading counts as absent (no crew member, no mail, no context estimate, cloud not
// configured) and an empty factory places nothing, so a feature joins the card by filling its
// members in the application's card factory (WorkspacePaneArea::cardFactory). Shared by every
// card of the area; read on each redraw.
struct PaneCardMounts {
    // --- Model readings ---
    // The name of the crew member seated in the pane.
    std::function<std::optional<std::string>(const Uuid& pane)> crewMemberName;
    // Mail waits for the member seated in the pane.
    std::function<bool(const Uuid& pane)> hasWaitingCrewMail;
    // The pane's latest context estimate, in tokens.
    std::function<std::optional<std::int64_t>(const Uuid& pane)> contextEstimateTokens;
    // Whether the cloud handoff is configured and what it is doing for the pane.
    std::function<PaneHeaderPlan::Inputs::CloudPresence(const Uuid& pane)> cloudPresence;

    // Connects what the readings above follow to `refresh` (once per card, the card as the
    // connections' context); the card drops the connections before it goes.
    std::function<std::vector<QMetaObject::Connection>(QObject* card, std::function<void()> refresh)> observe;

    // --- Header views: each made once per card, then shown or hidden as the plan says ---
    std::function<QWidget*(const Uuid& pane, bool isDormant, QWidget* parent)> crewBadge;
    std::function<QWidget*(const Uuid& pane, QWidget* parent)> crewMailButton;
    // `revealed` and `compact` change while the widget lives: the card passes them again through
    // updateCloudChip.
    std::function<QWidget*(const Uuid& pane, QWidget* parent)> cloudChip;
    std::function<void(QWidget* chip, bool revealed, bool compact)> updateCloudChip;
    std::function<QWidget*(const Uuid& pane, QWidget* parent)> checkpointButton;
    std::function<QWidget*(const Uuid& pane, std::int64_t thresholdTokens, QWidget* parent)> recycleChip;
    // The options menu's "Rename" starts the header's own rename field through `startRename`.
    std::function<QWidget*(const Uuid& pane, std::function<void()> startRename, QWidget* parent)> optionsButton;
    // The chat button is placed only while this is set.
    std::function<void(const Uuid& pane)> openPaneChat;

    // --- Content views by pane kind ---
    // A kind with a per-pane model and no view here shows its notice; a page kind without one a
    // plain placeholder.
    std::map<PaneKind, std::function<PaneContentView(const PaneContentRequest&)>> contentViews;
};

} // namespace kelvra
