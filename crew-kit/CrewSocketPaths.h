#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kelvra::crew {

using CrewEnvironment = std::map<std::string, std::string>;

// Where an application's crew socket lives, the variables that carry the crew context into pane
// shells, and the order in which a client looks for a socket. Stateless.
namespace CrewSocketPaths {

inline constexpr const char* socketFileName = "crew.sock";
inline constexpr const char* socketEnvironmentKey = "KELVRA_CREW_SOCKET";
inline constexpr const char* paneEnvironmentKey = "KELVRA_CREW_PANE";
inline constexpr const char* tokenEnvironmentKey = "KELVRA_CREW_TOKEN";
inline constexpr const char* cliEnvironmentKey = "KELVRA_CREW_CLI";
// sockaddr_un's path field keeps one byte for the terminating zero; 103 matches every platform
// the crew tool is copied between, so one socket path works for all of them.
inline constexpr std::size_t maxPathBytes = 103;

std::string socketPath(const std::filesystem::path& dataDirectory);

// KELVRA_CREW_SOCKET first (when not empty, unchecked), then "crew.sock" of every data directory
// in the home folder (".kelvra-ide", ".kelvra-ide-*", sorted) where such a file exists.
std::vector<std::string> candidates(const CrewEnvironment& environment, const std::filesystem::path& home);

} // namespace CrewSocketPaths
} // namespace kelvra::crew
