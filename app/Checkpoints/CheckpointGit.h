#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <QCoro/QCoroTask>

#include "Checkpoints/CheckpointTrigger.h"

namespace kelvra {

// The git side of checkpoints: finding a directory's repository, recording its working tree as
// a commit under "refs/kelvra/checkpoints/<key>/<seq>", and restoring working-tree files from
// such a commit. A snapshot builds its tree in a temporary index of its own, so it never writes
// the user's index, HEAD, branches or files; it only adds objects and one new ref. Stateless;
// every git command goes through GitRunner::git with a 60-second time-out. Operations suspend
// the calling task while git runs and never throw.
class CheckpointGit final {
public:
    CheckpointGit() = delete;

    struct Created {
        std::string sha;
        std::string treeSha;
        std::int64_t filesChanged = 0;
        std::int64_t additions = 0;
        std::int64_t deletions = 0;
        bool operator==(const Created&) const = default;
    };
    // The working tree equals the previous checkpoint's tree; nothing was written.
    struct Unchanged {
        std::string sha; // the previous checkpoint's commit
        std::string treeSha;
        bool operator==(const Unchanged&) const = default;
    };
    // Abandoned at `stage` (the git subcommand); nothing of it is referenced.
    struct Failed {
        std::string stage;
        std::string standardError; // trimmed
        bool operator==(const Failed&) const = default;
    };
    using SnapshotOutcome = std::variant<Created, Unchanged, Failed>;

    struct Previous {
        std::string sha;
        std::string treeSha;
    };

    struct ShortStat {
        std::int64_t filesChanged = 0;
        std::int64_t additions = 0;
        std::int64_t deletions = 0;
        bool operator==(const ShortStat&) const = default;
    };

    // Prefix of a restore error after which working-tree files may already have changed.
    static constexpr std::string_view kPartialPrefix = "PARTIAL|";
    static constexpr const char* kAuthorName = "Kelvra";
    static constexpr const char* kAuthorEmail = "checkpoints@kelvra.invalid";
    static constexpr const char* kEmptyTreeSha1 = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";
    static constexpr const char* kEmptyTreeSha256 =
        "6ef19b41225c5369f1c104d45d8d85efa9b057b53b14b4b9b939dd74decc5321";

    // The top level of the work tree holding `directory`, or none (also for a missing path or a
    // file, for which git is not run).
    static QCoro::Task<std::optional<std::string>> resolveToplevel(std::string directory);

    // Records the working tree as the commit of refName(repoKey, seq), parented on HEAD. The ref
    // is only ever created: when it exists already the snapshot fails at "update-ref".
    static QCoro::Task<SnapshotOutcome> snapshot(std::string toplevel, std::string repoKey, std::int64_t seq,
                                                 CheckpointTrigger trigger, std::optional<Previous> previous);

    // Writes the target's version of every file that differs from the safety checkpoint, deletes
    // files the target lacks (not ignored ones), and resets the user's index to HEAD. None on
    // success, else an error text, beginning with kPartialPrefix once files may have changed.
    static QCoro::Task<std::optional<std::string>> restoreFiles(std::string toplevel, std::string targetSha,
                                                                std::string safetySha);

    static std::string refPrefix(const std::string& repoKey);
    static std::string refName(const std::string& repoKey, std::int64_t seq);
    // This process's folder of temporary index files (see CheckpointTempDirectory).
    static std::filesystem::path tempIndexDirectory();
    // Counts from "N files changed, N insertions(+), N deletions(-)"; 0 for what is missing.
    static ShortStat parseShortstat(std::string_view output);
};

} // namespace kelvra
