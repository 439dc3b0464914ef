#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Theme/Color.h"
#include "Theme/Theme.h"

namespace kelvra {

// The full-window pages shown in place of the workspace area, in declaration order (the order of
// the sidebar's navigation menu). The raw value is the case name and the page's id.
enum class AppPage { dashboard, claudeChat, routines, missionControl, plugins, skills };

const std::array<AppPage, 6>& allAppPages();
std::string_view rawValue(AppPage page);
// Exactly the six raw values, letter case included.
std::optional<AppPage> appPageFromRawValue(std::string_view raw);
std::string_view title(AppPage page);
// The symbol name of the page's icon.
std::string_view systemImage(AppPage page);
std::string_view subtitle(AppPage page);
// The page's accent under `theme`; the Claude chat's is fixed.
Color tint(AppPage page, const Theme& theme);

} // namespace kelvra
