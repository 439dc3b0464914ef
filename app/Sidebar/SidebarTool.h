#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvra {

// The tools of the right tool sidebar, in declaration order (the order of its strip). The raw
// value equals the case name and is stored in settings.json as activeSidebarTool.
enum class SidebarTool { files, git, browser, search, quennmark, linear, chat, simulator };

// A panel tool shows a panel and can be the active tool; an action tool only does something.
enum class SidebarToolKind { panel, action };

const std::array<SidebarTool, 8>& allSidebarTools();
std::string_view rawValue(SidebarTool tool);
std::optional<SidebarTool> sidebarToolFromRawValue(std::string_view raw);
// browser and simulator are action tools; every other tool is a panel tool.
SidebarToolKind kind(SidebarTool tool);

// The tools a build offers, in declaration order: all of them, without quennmark when the
// internal integration is off.
std::vector<SidebarTool> offeredSidebarTools(bool quennmark);
// Whether the tool is offered in this process (InternalIntegrations::quennmark()).
bool isOffered(SidebarTool tool);

} // namespace kelvra
