#include "Sidebar/GitSidebarSection.h"
#include "Sidebar/SidebarTool.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

TEST(SidebarToolTest, OfferedToolsFollowTheInternalSwitch) {
    using T = SidebarTool;
    EXPECT_EQ(offeredSidebarTools(false),
              (std::vector<T>{T::files, T::git, T::browser, T::search, T::linear, T::chat, T::simulator}));
    EXPECT_EQ(offeredSidebarTools(true), (std::vector<T>{T::files, T::git, T::browser, T::search,
                                                         T::quennmark, T::linear, T::chat, T::simulator}));
    EXPECT_TRUE(isOffered(T::simulator));
}

TEST(SidebarToolTest, RawValuesAndKinds) {
    for (SidebarTool tool : allSidebarTools())
        EXPECT_EQ(sidebarToolFromRawValue(rawValue(tool)), tool);
    EXPECT_FALSE(sidebarToolFromRawValue("Files"));
    EXPECT_EQ(kind(SidebarTool::browser), SidebarToolKind::action);
    EXPECT_EQ(kind(SidebarTool::simulator), SidebarToolKind::action);
    EXPECT_EQ(kind(SidebarTool::quennmark), SidebarToolKind::panel);
    EXPECT_EQ(gitSidebarSectionFromRawValue("pullRequests"), GitSidebarSection::pullRequests);
    EXPECT_FALSE(gitSidebarSectionFromRawValue("pullrequests"));
}

} // namespace
} // namespace kelvra
