#include "Settings/SettingsCategory.h"

#include "Integrations/InternalIntegrations.h"
#include "core/RawValues.h"

namespace kelvra {

namespace {

constexpr std::array<std::string_view, 5> sectionRawValues{"personal", "workspace", "agents", "services",
                                                           "system"};
constexpr std::array<std::string_view, 5> sectionTitles{"Personal", "Workspace", "Agents & AI", "Services",
                                                        "System"};

struct CategoryRow {
    std::string_view rawValue;
    SettingsSection section;
    std::string_view iconName;
    std::string_view subtitle;
};

using S = SettingsSection;
constexpr std::array<CategoryRow, 19> rows{{
    {"account", S::personal, "person.crop.circle",
     "Your Kelvra account — profile, organization and your data."},
    {"appearance", S::personal, "paintpalette", "Pick a theme — every surface re-tints instantly."},
    {"text", S::personal, "textformat.size", "Type size for terminals, editors and diffs."},
    {"keyboard", S::personal, "keyboard",
     "Every Kelvra chord, adjustable — click one and press the new keys."},
    {"panes", S::workspace, "rectangle.split.2x1", "Which panels show up, and how focus reads."},
    {"blocks", S::workspace, "square.stack.3d.up", "Command blocks: dividers and copy behavior."},
    {"terminal", S::workspace, "terminal", "The engine that parses alt-screen apps."},
    {"session", S::workspace, "arrow.clockwise.circle", "What comes back when you relaunch."},
    {"agents", S::agents, "sparkles", "Notifications, hooks and the OpenAI prompt composer."},
    {"accounts", S::agents, "person.2", "Several logins per agent CLI — pick which one new launches use."},
    {"assistant", S::agents, "bubble.left.and.bubble.right",
     "The floating Kesta bar — startup, shortcut and position."},
    {"memory", S::agents, "brain.head.profile",
     "Session capture, repo memory, and the MCP server agents share."},
    {"usage", S::agents, "gauge.with.needle",
     "Agent spend meters and rate limits — estimates, never a bill."},
    {"connections", S::services, "puzzlepiece.extension",
     "MCP connectors, synced into every workspace repo."},
    {"integration", S::services, "link", ""},
    {"linear", S::services, "circle.hexagongrid",
     "Linear OAuth — teams, projects and issues in the sidebar, drag-to-brief agents."},
    {"vereza", S::services, "antenna.radiowaves.left.and.right",
     "Remote Vereza agent over SSH — powers remote Automations."},
    {"setup", S::system, "stethoscope",
     "Dependency doctor — agent CLIs, containers and integrations, probed read-only."},
    {"security", S::system, "lock", "App lock: password and auto-lock."},
}};

constexpr auto categoryRawValues = [] {
    std::array<std::string_view, 19> names{};
    for (std::size_t i = 0; i < rows.size(); ++i)
        names[i] = rows[i].rawValue;
    return names;
}();

} // namespace

const std::array<SettingsSection, 5>& allSettingsSections() {
    static constexpr auto all = RawValues::allCases<SettingsSection, 5>();
    return all;
}

std::string_view rawValue(SettingsSection section) {
    return sectionRawValues[std::size_t(section)];
}

std::optional<SettingsSection> settingsSectionFromRawValue(std::string_view raw) {
    return RawValues::find<SettingsSection>(sectionRawValues, raw);
}

std::string_view title(SettingsSection section) {
    return sectionTitles[std::size_t(section)];
}

const std::array<SettingsCategory, 19>& allSettingsCategories() {
    static constexpr auto all = RawValues::allCases<SettingsCategory, 19>();
    return all;
}

std::string_view rawValue(SettingsCategory category) {
    return rows[std::size_t(category)].rawValue;
}

std::optional<SettingsCategory> settingsCategoryFromRawValue(std::string_view raw) {
    return RawValues::find<SettingsCategory>(categoryRawValues, raw);
}

SettingsSection section(SettingsCategory category) {
    return rows[std::size_t(category)].section;
}

std::string_view iconName(SettingsCategory category) {
    return rows[std::size_t(category)].iconName;
}

std::string subtitle(SettingsCategory category, bool quennmark) {
    if (category == SettingsCategory::integration)
        return quennmark ? "GitHub, GitLab, Azure Blob and Quennmark Time."
                         : "GitHub, GitLab and Azure Blob.";
    return std::string(rows[std::size_t(category)].subtitle);
}

std::string subtitle(SettingsCategory category) {
    return subtitle(category, InternalIntegrations::quennmark());
}

std::string title(SettingsCategory category) {
    if (category == SettingsCategory::accounts)
        return "Agent accounts";
    std::string result(rawValue(category));
    result.front() = char(result.front() - 'a' + 'A');
    return result;
}

std::vector<SettingsCategory> availableSettingsCategories(bool kelvraAccountEnabled) {
    std::vector<SettingsCategory> result;
    for (SettingsCategory category : allSettingsCategories())
        if (kelvraAccountEnabled || category != SettingsCategory::account)
            result.push_back(category);
    return result;
}

} // namespace kelvra
