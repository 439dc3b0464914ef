#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "Terminal/StyledText.h"
#include "core/IsoDate.h"

namespace kelvra {

// How a block's command ended (or that it has not).
class BlockStatus final {
public:
    enum class Kind { running, finished, cancelled };

    static BlockStatus running() { return BlockStatus(Kind::running, 0); }
    static BlockStatus finished(std::int32_t exitCode) { return BlockStatus(Kind::finished, exitCode); }
    static BlockStatus cancelled() { return BlockStatus(Kind::cancelled, 0); }

    Kind kind() const { return m_kind; }
    bool isRunning() const { return m_kind == Kind::running; }
    // The exit status of a finished block; 0 for the other cases.
    std::int32_t exitCode() const { return m_exitCode; }

    bool operator==(const BlockStatus&) const = default;

private:
    BlockStatus(Kind kind, std::int32_t exitCode) : m_kind(kind), m_exitCode(exitCode) {}

    Kind m_kind;
    std::int32_t m_exitCode;
};

// One command line or agent prompt that ran in a pane, with where, when, how it ended and its
// output. Created running by the session; finished blocks are kept in the pane's scrollback file.
struct Block final {
    Uuid id = Uuid::random();
    std::string command;
    std::string workingDirectory;
    std::optional<std::string> gitBranch;
    Date startedAt;
    std::optional<Date> finishedAt;
    BlockStatus status = BlockStatus::running();
    // A deque: while a command floods its block, lines leave the front as fast as they come.
    std::deque<StyledLine> outputLines;
    std::int64_t truncatedLineCount = 0; // lines dropped from the front by the recorder's cap
    bool isBookmarked = false;
    bool isRestored = false; // read back from the scrollback file

    // Output lines as plain text joined by line feeds.
    std::string plainOutput() const;
    // The working directory with the home folder shown as "~".
    std::string displayDirectory() const;
};

Json toJson(const BlockStatus& status);
Json toJson(const Block& block);
BlockStatus blockStatusFromJson(const Json& json);
Block blockFromJson(const Json& json);

} // namespace kelvra
