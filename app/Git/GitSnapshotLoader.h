#pragma once

#include <string>

#include "Git/DiffMode.h"
#include "Git/FileDiff.h"
#include "Git/GitReviewSnapshot.h"

namespace kelvra::GitSnapshotLoader {

// Limits of the preview of an untracked file.
inline constexpr std::uint64_t kPreviewMaxBytes = 1048576;
inline constexpr std::size_t kPreviewBinaryScanBytes = 8000;
inline constexpr std::size_t kPreviewMaxLines = 400;
inline constexpr std::size_t kPreviewMaxLineCharacters = 5000;

// Runs the snapshot's git commands in repo and parses their output. The branch, the branch list
// and the comparison base come first, one after another, since each may end the load early. The
// rest run at the same time on the process runner's pool (only a command that needs another's
// answer waits for it): a snapshot of a large repository is bound by several full tree scans (the diff,
// its counts, status, the staged and unstaged counts), and run in a row they would take several
// times as long as the slowest of them. The result is the same as a sequential load's: the
// commands only read the repository, and their results are combined in a fixed order.
// Blocks for the whole load (each command has the runner's 60-second time-out): call it off the
// main thread. Never fails; a repository it cannot read gives a snapshot with an error.
GitReviewSnapshot load(const std::string& repo, const DiffMode& mode);

// The untracked file at repo/path shown as one added hunk (at most 400 lines of at most 5000
// characters), or as an empty binary or large record when it cannot be shown.
FileDiff untrackedPreview(const std::string& path, const std::string& repo);

} // namespace kelvra::GitSnapshotLoader
