#pragma once

#include <array>

namespace kelvra {

// The small controls a pane card's header can show beside the pane's title.
enum class PaneHeaderControl {
    callsign,
    crew,
    crewMail,
    account,
    cloud,
    checkpoints,
    recycle,
    chat,
    maximize,
    newAgent,
    kebab,
    close,
};

inline constexpr std::array<PaneHeaderControl, 12> allPaneHeaderControls{
    PaneHeaderControl::callsign, PaneHeaderControl::crew,  PaneHeaderControl::crewMail,
    PaneHeaderControl::account,  PaneHeaderControl::cloud, PaneHeaderControl::checkpoints,
    PaneHeaderControl::recycle,  PaneHeaderControl::chat,  PaneHeaderControl::maximize,
    PaneHeaderControl::newAgent, PaneHeaderControl::kebab, PaneHeaderControl::close,
};

} // namespace kelvra
