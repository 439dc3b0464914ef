#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvra::memory {

// The frame operations behind the session journal: a screen text normalized into lines, how
// alike two frames are, and what of a new frame was not already written at the end of the last.
namespace SessionFrameDiff {

using Frame = std::vector<std::string>;

// Lines with trailing U+0020 removed, without leading or trailing empty lines.
Frame frameLines(std::string_view screenText);
// Common lines (as a multiset, order ignored) over the larger line count, empty lines ignored.
double similarity(const Frame& older, const Frame& newer);
// `newFrame` without the longest run of its first lines that equals the last lines of
// `previousArchived`.
Frame overlapTrim(const Frame& previousArchived, const Frame& newFrame);

} // namespace SessionFrameDiff
} // namespace kelvra::memory
