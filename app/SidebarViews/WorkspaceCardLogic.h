#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <string>

#include "SidebarViews/WorkspaceSidebarRows.h"
#include "Theme/Theme.h"

namespace kelvra {

// The decisions of a workspace card and a group header that need no widget: which status mark
// shows, the texts of tooltips and counts, how a rename is stored, and the palette colours of
// the colour menus.
namespace WorkspaceCardLogic {

// The card's status slot, in precedence order.
enum class StatusMark { waiting, working, isolated, empty, terminal };

StatusMark statusMark(const WorkspaceAgentState& agents, bool isolated, bool isGrouped);
// "1 agent waiting for input", "3 agents waiting for input".
QString waitingToolTip(int count);
// A header's: "1 agent waiting for input in this project", "3 agents waiting for input in this project".
QString groupWaitingToolTip(int count);
// "<agent> is working" (the spinner's label) and "<agent> is working in this workspace".
QString workingLabel(const QString& agentName);
QString workingToolTip(const QString& agentName);
// "Isolated workspace — panes run in a container (profile: <profile, else business>)".
QString isolationToolTip(const std::optional<std::string>& profile);
// Nothing below 2 panes, the number up to 99, then "99+".
QString paneCountText(int panes);
QString paneCountToolTip(int panes);

// The custom title a rename stores: spaces and tabs trimmed from both ends (line breaks kept);
// none, which clears the custom title, when nothing is left.
std::optional<std::string> committedTitle(const QString& text);

// The palette colour of a colour index: ANSI normal 0–7, bright 8–15, the xterm table above.
Color paletteColor(const Theme& theme, int index);
// The colour names of the menus' eight entries, indices 0 to 7.
const std::array<const char*, 8>& colorNames();

} // namespace WorkspaceCardLogic
} // namespace kelvra
