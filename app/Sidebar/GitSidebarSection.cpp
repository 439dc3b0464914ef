#include "Sidebar/GitSidebarSection.h"

#include "core/RawValues.h"

namespace kelvra {

namespace {
constexpr std::array<std::string_view, 3> kGitSidebarSectionNames{"changes", "issues", "pullRequests"};
}

const std::array<GitSidebarSection, 3>& allGitSidebarSections() {
    static constexpr auto all = RawValues::allCases<GitSidebarSection, 3>();
    return all;
}

std::string_view rawValue(GitSidebarSection section) {
    return kGitSidebarSectionNames[std::size_t(section)];
}

std::optional<GitSidebarSection> gitSidebarSectionFromRawValue(std::string_view raw) {
    return RawValues::find<GitSidebarSection>(kGitSidebarSectionNames, raw);
}

} // namespace kelvra
