#pragma once

#include "memory-kit/MemoryMCPServer.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace kelvra::memory {

// The start-up and serve loop of kelvra-memory-mcp, on swappable streams so tests can drive it
// in process; memory-tool/main.cpp only gathers the process's arguments and environment.
class MemoryToolEntry final {
public:
    MemoryToolEntry() = delete;

    struct Context {
        std::vector<std::string> arguments; // after the program name
        std::filesystem::path cwd;
        std::filesystem::path home;
        std::function<std::optional<std::string>(const char* name)> environment;
    };

    struct Setup {
        std::optional<std::filesystem::path> repoRoot;
        std::filesystem::path memoryRoot;
        std::vector<std::filesystem::path> sessionsDirs;
    };

    // Reads the arguments and settles the store and session folders, writing diagnostics to
    // `err`. None when --version was reached (the version line is then on `out`).
    static std::optional<Setup> setUp(const Context& context, std::ostream& out, std::ostream& err);

    // The whole program; returns the exit status (always 0).
    static int run(const Context& context, std::istream& in, std::ostream& out, std::ostream& err);

    static constexpr const char* serverName = "kelvra-memory";
    static constexpr const char* globalStorePath = ".kelvra-ide/memory/global";
};

} // namespace kelvra::memory
