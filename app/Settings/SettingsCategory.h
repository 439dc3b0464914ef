#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

// The five headings of the settings window's sidebar, in order.
enum class SettingsSection { personal, workspace, agents, services, system };

const std::array<SettingsSection, 5>& allSettingsSections();
std::string_view rawValue(SettingsSection section);
std::optional<SettingsSection> settingsSectionFromRawValue(std::string_view raw);
// "Personal", "Workspace", "Agents & AI", "Services", "System".
std::string_view title(SettingsSection section);

// The nineteen pages of the settings window, in sidebar order. The raw value is the case name
// and the page's identity everywhere (search entries, setup steps, requests to open a page).
enum class SettingsCategory {
    account,
    appearance,
    text,
    keyboard,
    panes,
    blocks,
    terminal,
    session,
    agents,
    accounts,
    assistant,
    memory,
    usage,
    connections,
    integration,
    linear,
    vereza,
    setup,
    security,
};

const std::array<SettingsCategory, 19>& allSettingsCategories();
std::string_view rawValue(SettingsCategory category);
std::optional<SettingsCategory> settingsCategoryFromRawValue(std::string_view raw);
SettingsSection section(SettingsCategory category);
// The symbol name of the page's icon.
std::string_view iconName(SettingsCategory category);
// The page's one-line description; the integration page's mentions Quennmark Time only while
// the internal integration is on.
std::string subtitle(SettingsCategory category);
std::string subtitle(SettingsCategory category, bool quennmark);
// The raw value with its first letter upper-cased, except "Agent accounts".
std::string title(SettingsCategory category);
// The pages that can be shown: without the account page while the account feature is off.
std::vector<SettingsCategory> availableSettingsCategories(bool kelvraAccountEnabled);

} // namespace kelvra
