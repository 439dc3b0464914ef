#include "Sidebar/SidebarTool.h"

#include "core/RawValues.h"

#include "Integrations/InternalIntegrations.h"

namespace kelvra {

namespace {
constexpr std::array<std::string_view, 8> kSidebarToolNames{"files",     "git",    "browser", "search",
                                                            "quennmark", "linear", "chat",    "simulator"};
}

const std::array<SidebarTool, 8>& allSidebarTools() {
    static constexpr auto all = RawValues::allCases<SidebarTool, 8>();
    return all;
}

std::string_view rawValue(SidebarTool tool) {
    return kSidebarToolNames[std::size_t(tool)];
}

std::optional<SidebarTool> sidebarToolFromRawValue(std::string_view raw) {
    return RawValues::find<SidebarTool>(kSidebarToolNames, raw);
}

SidebarToolKind kind(SidebarTool tool) {
    return tool == SidebarTool::browser || tool == SidebarTool::simulator ? SidebarToolKind::action
                                                                          : SidebarToolKind::panel;
}

std::vector<SidebarTool> offeredSidebarTools(bool quennmark) {
    std::vector<SidebarTool> result;
    for (SidebarTool tool : allSidebarTools())
        if (quennmark || tool != SidebarTool::quennmark)
            result.push_back(tool);
    return result;
}

bool isOffered(SidebarTool tool) {
    return tool != SidebarTool::quennmark || InternalIntegrations::quennmark();
}

} // namespace kelvra
