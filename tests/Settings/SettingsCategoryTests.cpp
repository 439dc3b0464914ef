#include "Settings/SettingsCategory.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

TEST(SettingsCategoryTest, TitlesAndLookup) {
    EXPECT_EQ(title(SettingsCategory::accounts), "Agent accounts");
    EXPECT_EQ(title(SettingsCategory::account), "Account");
    EXPECT_EQ(title(SettingsCategory::vereza), "Vereza");
    EXPECT_EQ(settingsCategoryFromRawValue("accounts"), SettingsCategory::accounts);
    EXPECT_FALSE(settingsCategoryFromRawValue("Accounts"));
    EXPECT_FALSE(settingsCategoryFromRawValue(" accounts"));
    EXPECT_EQ(title(section(SettingsCategory::usage)), "Agents & AI");
}

TEST(SettingsCategoryTest, AccountPageWithdrawnWhenDisabled) {
    const auto without = availableSettingsCategories(false);
    EXPECT_EQ(without.size(), 18u);
    EXPECT_EQ(without.front(), SettingsCategory::appearance);
    const auto with = availableSettingsCategories(true);
    EXPECT_EQ(with.size(), 19u);
    EXPECT_EQ(with.front(), SettingsCategory::account);
}

TEST(SettingsCategoryTest, IntegrationSubtitleFollowsTheInternalSwitch) {
    EXPECT_EQ(subtitle(SettingsCategory::integration, true),
              "GitHub, GitLab, Azure Blob and Quennmark Time.");
    EXPECT_EQ(subtitle(SettingsCategory::integration, false), "GitHub, GitLab and Azure Blob.");
    EXPECT_EQ(subtitle(SettingsCategory::usage, false), subtitle(SettingsCategory::usage, true));
}

} // namespace
} // namespace kelvra
