#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kelvra {

// The sections of the source-control sidebar: working changes, GitHub issues, pull requests.
// The raw value equals the case name and is stored in settings.json as gitSidebarSection.
enum class GitSidebarSection { changes, issues, pullRequests };

const std::array<GitSidebarSection, 3>& allGitSidebarSections();
std::string_view rawValue(GitSidebarSection section);
std::optional<GitSidebarSection> gitSidebarSectionFromRawValue(std::string_view raw);

} // namespace kelvra
