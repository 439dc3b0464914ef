#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "crew-kit/CrewSocketPaths.h"

namespace kelvra::crew {

// The whole of kelvra-crew behind its main(): parses the arguments, sends one request or serves
// MCP, and returns the exit status (0, 1 refused, 64 usage, 69 unreachable). Streams are
// parameters so the program can be driven in-process as well as run.
namespace CrewToolEntry {

inline constexpr int exitOk = 0;
inline constexpr int exitRefused = 1;
inline constexpr int exitUsage = 64;       // EX_USAGE
inline constexpr int exitUnavailable = 69; // EX_UNAVAILABLE

int run(const std::vector<std::string>& arguments, const CrewEnvironment& environment, std::istream& in,
        std::ostream& out, std::ostream& err);

} // namespace CrewToolEntry
} // namespace kelvra::crew
