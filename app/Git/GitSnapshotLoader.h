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

// Runs the snapshot's git commands one after another in repo and parses their output. Blocks
// for the whole load (each command has the runner's 60-second time-out): call it off the main
// thread. Never fails; a repository it cannot read gives a snapshot with an error.
GitReviewSnapshot load(const std::string& repo, const DiffMode& mode);

// The untracked file at repo/path shown as one added hunk (at most 400 lines of at most 5000
// characters), or as an empty binary or large record when it cannot be shown.
FileDiff untrackedPreview(const std::string& path, const std::string& repo);

} // namespace kelvra::GitSnapshotLoader
