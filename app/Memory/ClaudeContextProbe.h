#pragma once

#include "Memory/PaneContextEstimate.h"
#include "core/IsoDate.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelvra {

// Estimates the context size of a Claude Code agent from the transcripts Claude Code keeps per
// project folder, without talking to the agent: the newest transcript's tail, its latest reply
// with token usage. Only reads; every problem means no estimate. Answers are cached per working
// directory for 10 s, and an unchanged transcript is never read twice. Not thread-safe: one
// owner calls it (the memory model, on the main thread).
class ClaudeContextProbe final {
public:
    using Environment = std::map<std::string, std::string>;

    static constexpr std::chrono::seconds slotLifetime{10};
    static constexpr std::chrono::seconds rootsRetryInterval{10};
    static constexpr std::chrono::seconds transcriptFreshness{3600};
    static constexpr std::uint64_t tailBytes = 262144;

    struct LatestReply final {
        std::int64_t tokens = 0;
        std::optional<std::string> model;
        std::optional<Date> timestamp;
        bool operator==(const LatestReply&) const = default;
    };

    // The environment and home folder are read when the roots are (re)computed; by default this
    // process's own.
    explicit ClaudeContextProbe(std::function<Environment()> environment = {},
                                std::function<std::filesystem::path()> home = {});

    std::optional<PaneContextEstimate> estimate(const std::string& workingDirectory, Date now);

    // Claude Code's configuration folders that hold a "projects" folder, in search order.
    static std::vector<std::filesystem::path> claudeProjectRoots(const Environment& environment,
                                                                 const std::filesystem::path& home);
    // Every character other than an ASCII letter or digit becomes one "-".
    static std::string projectDirectoryName(std::string_view path);
    // The last `maxBytes` bytes as UTF-8 (invalid bytes replaced), from the first whole line when
    // the file is longer; none when unreadable, empty, or a cut tail holds no line feed.
    static std::optional<std::string> readTail(const std::filesystem::path& file, std::uint64_t maxBytes);
    // The latest main-thread reply with a positive token count, scanning from the end.
    static std::optional<LatestReply> latestContextTokens(std::string_view tail);
    // RFC 3339, with or without fractional seconds.
    static std::optional<Date> parseTimestamp(const std::optional<std::string>& text);

    // How many transcripts have been read so far.
    std::uint64_t transcriptReads() const { return m_transcriptReads; }

private:
    struct CacheSlot final {
        Date checkedAt;
        std::int64_t fileMTimeMs = 0;
        std::optional<PaneContextEstimate> estimate;
    };

    std::function<Environment()> m_environment;
    std::function<std::filesystem::path()> m_home;
    std::unordered_map<std::string, CacheSlot> m_slots;
    std::vector<std::filesystem::path> m_roots;
    std::optional<Date> m_rootsCheckedAt; // never: the distant past
    std::uint64_t m_transcriptReads = 0;
};

} // namespace kelvra
