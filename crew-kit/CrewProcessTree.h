#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kelvra::crew {

// The parent chain of a process, read from /proc. The application uses it to tell which pane a
// connecting process runs in. Stateless; a process that cannot be inspected has no parent.
namespace CrewProcessTree {

// The parent's identifier (1 included), or none when the process cannot be inspected or its
// parent is 0.
std::optional<std::int32_t> parent(std::int32_t pid);

// The process and its ancestors, nearest first, at most `limit` entries, never 0 or 1.
std::vector<std::int32_t> lineage(std::int32_t pid, std::size_t limit);

// The first entry of the lineage for which `matches` holds, reading no further ancestor once it
// is found; none when no entry within `limit` matches.
std::optional<std::int32_t> firstInLineage(std::int32_t pid, std::size_t limit,
                                           const std::function<bool(std::int32_t)>& matches);

} // namespace CrewProcessTree
} // namespace kelvra::crew
