#include "AppModel/AppPage.h"

namespace kelvra {

namespace {

struct AppPageInfo {
    AppPage page;
    std::string_view raw;
    std::string_view title;
    std::string_view systemImage;
    std::string_view subtitle;
};

constexpr std::array<AppPageInfo, 6> appPageTable{{
    {AppPage::dashboard, "dashboard", "Dashboard", "square.grid.2x2", "Every agent at work, across all workspaces"},
    {AppPage::claudeChat, "claudeChat", "Claude Chat", "bubble.left.and.text.bubble.right",
     "Chat with Claude Code \u2014 models, effort and permissions per chat"},
    {AppPage::routines, "routines", "Routines", "calendar.badge.clock",
     "Scheduled agent work \u2014 local and Vereza"},
    {AppPage::missionControl, "missionControl", "Mission Control", "gauge.with.needle",
     "Usage & spend for every agent CLI"},
    {AppPage::plugins, "plugins", "Plugins", "puzzlepiece.extension", "Extend Kelvra \u2014 coming soon"},
    {AppPage::skills, "skills", "Skills", "sparkles.rectangle.stack",
     "Agent playbooks \u2014 attach one with # in any agent pane"},
}};

const AppPageInfo& info(AppPage page) {
    return appPageTable[std::size_t(page)];
}

} // namespace

const std::array<AppPage, 6>& allAppPages() {
    static constexpr std::array<AppPage, 6> pages{AppPage::dashboard,      AppPage::claudeChat, AppPage::routines,
                                                  AppPage::missionControl, AppPage::plugins,    AppPage::skills};
    return pages;
}

std::string_view rawValue(AppPage page) {
    return info(page).raw;
}

std::optional<AppPage> appPageFromRawValue(std::string_view raw) {
    for (const AppPageInfo& entry : appPageTable) {
        if (entry.raw == raw)
            return entry.page;
    }
    return std::nullopt;
}

std::string_view title(AppPage page) {
    return info(page).title;
}

std::string_view systemImage(AppPage page) {
    return info(page).systemImage;
}

std::string_view subtitle(AppPage page) {
    return info(page).subtitle;
}

Color tint(AppPage page, const Theme& theme) {
    switch (page) {
    case AppPage::dashboard:
        return theme.accent;
    case AppPage::claudeChat:
        return Color::fromRgba(0xD97757FF);
    case AppPage::routines:
        return theme.ansiNormal[5];
    case AppPage::missionControl:
        return theme.ansiNormal[2];
    case AppPage::plugins:
        return theme.ansiNormal[4];
    case AppPage::skills:
        return theme.ansiNormal[6];
    }
    return theme.accent;
}

} // namespace kelvra
