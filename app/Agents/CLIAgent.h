#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Theme/Color.h"
#include "Theme/Theme.h"

namespace kelvra {

// One of the coding-agent command lines a terminal pane can run, with its fixed tables: names,
// colours, launch commands, and recognition of a launch in a typed command line. A value type
// that converts to its enumerator, so it can be switched on and compared directly. Stored
// everywhere by its raw value (the enumerator's name).
class CLIAgent final {
public:
    enum Value : std::uint8_t {
        claude,
        gemini,
        codex,
        kimi,
        amp,
        droid,
        openCode,
        copilot,
        pi,
        auggie,
        cursorCLI,
        grok,
        unknown,
    };

    // Finds the real path of an executable named by a command word; see realPath.
    using ShimResolver = std::function<std::optional<std::string>(const std::string& command)>;

    constexpr CLIAgent(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // Every case in declaration order, and the twelve launchable ones in menu order.
    static const std::array<CLIAgent, 13>& allCases();
    static const std::array<CLIAgent, 12>& launchRoster();

    // None for any text that is not exactly one of the thirteen raw values.
    static std::optional<CLIAgent> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;

    std::string_view displayName() const;
    // The executable name that starts the agent; empty for unknown.
    std::string_view commandPrefix() const;
    // The command line that starts the agent with its approval prompts switched off.
    std::string unattendedLaunchCommand() const;
    // Executable names whose presence on the search path means "installed".
    std::vector<std::string> probeBinaries() const;
    // The logo as SVG path data in a 24 by 24 box, where the agent has one.
    std::optional<std::string_view> brandPathData() const;
    Color brandColor() const;
    // The colour of the agent in charts; the near-white brands follow the theme's foreground so
    // they stay visible on light themes.
    Color chartColor(const Theme& theme) const;

    // The agent a typed command line starts, if any. Environment assignments and an `env`
    // prefix (with its options) are skipped; the command word's last path component must equal
    // a command prefix exactly. Only a bare "agent" executable touches the file system, through
    // `shimRealPath`, to tell Cursor's shim from Grok's.
    static std::optional<CLIAgent> detect(std::string_view command, const ShimResolver& shimRealPath);
    // As above, resolving shims with realPath relative to the pane's working directory.
    static std::optional<CLIAgent> detect(std::string_view command,
                                          const std::filesystem::path& workingDirectory = {});

    // The resolved real path of the executable a command word names. A word with a "/" is that
    // path ("~" expands to the home folder; a relative path resolves against workingDirectory
    // and resolves to nothing without one); a bare name is looked up in the agent search path.
    static std::optional<std::string> realPath(const std::string& command,
                                               const std::filesystem::path& workingDirectory = {});
    // Which agent an "agent" shim belongs to, from where its real path lies.
    static std::optional<CLIAgent> classifyShim(std::string_view realPath);

private:
    Value m_value;
};

} // namespace kelvra

template <>
struct std::hash<kelvra::CLIAgent> {
    std::size_t operator()(kelvra::CLIAgent agent) const noexcept {
        return std::hash<int>()(static_cast<int>(agent));
    }
};
