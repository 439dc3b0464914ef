#pragma once

#include <array>

namespace kelvra {

// What a pane shows. The names a pane kind has in the layout file live with the layout coding
// (NodeSnapshot.h): the enumeration itself carries no stored value.
enum class PaneKind {
    terminal,
    browser,
    gitReview,
    pullRequest,
    fileViewer,
    automations,
    swarm,
    race,
    claudeChat,
};

inline constexpr std::array<PaneKind, 9> allPaneKinds{
    PaneKind::terminal,    PaneKind::browser,    PaneKind::gitReview,
    PaneKind::pullRequest, PaneKind::fileViewer, PaneKind::automations,
    PaneKind::swarm,       PaneKind::race,       PaneKind::claudeChat,
};

} // namespace kelvra
