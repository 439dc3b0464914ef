#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "AI/HandoffTarget.h"
#include "Terminal/Block.h"

namespace kelvra {

// Writes the brief that lets another coding agent take over a terminal pane's session: where the
// work happens and which commands ran, summarised by the language model the environment
// configures, else raw. Stateless; the pane options menu calls it, and its transcript serves
// other session snapshots.
class HandoffGenerator final {
public:
    HandoffGenerator() = delete;

    // What a generation reports: the one-line text for the user, and whether it failed (the
    // text alone reads like a status either way).
    struct Outcome {
        std::string message;
        bool failed = false;
        bool operator==(const Outcome&) const = default;
    };
    // Replaces the clipboard's contents with plain text; called on the caller's thread.
    using Pasteboard = std::function<void(const std::string&)>;

    static constexpr std::size_t kTranscriptBlocks = 20;
    static constexpr std::size_t kOutputCharacters = 2000;

    // Never throws. The brief (or its summary) goes to `pasteboard` only on success or when no
    // provider is configured; a failure leaves it untouched. The brief is built on a worker
    // thread (it may run git); the model call and the pasteboard run on the caller's thread.
    static QCoro::Task<Outcome> generateAndCopy(HandoffTarget target, std::string workingDirectory,
                                                std::optional<std::string> gitBranch, std::vector<Block> blocks,
                                                Pasteboard pasteboard);

    // The raw brief. Without a branch it asks git, on the calling thread, for the repository
    // that holds the working directory.
    static std::string buildMarkdown(HandoffTarget target, const std::string& workingDirectory,
                                     const std::optional<std::string>& gitBranch, const std::vector<Block>& blocks);
    // The last commands with their output and how they ended; "(no commands yet)" without any.
    static std::string transcript(const std::vector<Block>& blocks);
    static std::string distillSystemPrompt(HandoffTarget target);
};

} // namespace kelvra
