#include "crew-kit/CrewProcessTree.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <unordered_set>

namespace kelvra::crew::CrewProcessTree {

namespace {

// The raw parent field of /proc/<pid>/stat: "pid (comm) state ppid ...". The command name may
// hold spaces and parentheses, so the fields after it are found from its last ')'.
std::optional<std::int32_t> rawParent(std::int32_t pid) {
    if (pid < 1)
        return std::nullopt;
    const std::string file = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[4096];
    std::size_t used = 0;
    while (used < sizeof buffer) {
        const ssize_t count = ::read(fd, buffer + used, sizeof buffer - used);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        used += static_cast<std::size_t>(count);
        // The kernel hands the whole line to one read; its line end saves the read that meets EOF.
        if (buffer[used - 1] == '\n')
            break;
    }
    ::close(fd);
    const std::string_view text(buffer, used);
    const auto close = text.rfind(')');
    if (close == std::string_view::npos || close + 4 >= text.size())
        return std::nullopt;
    // ") S 1234 ..."
    std::string_view rest = text.substr(close + 1);
    if (rest.size() < 4 || rest[0] != ' ' || rest[2] != ' ')
        return std::nullopt;
    rest.remove_prefix(3);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc() || end == rest.data())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::int32_t> parent(std::int32_t pid) {
    auto value = rawParent(pid);
    if (!value || *value == 0)
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> firstInLineage(std::int32_t pid, std::size_t limit,
                                           const std::function<bool(std::int32_t)>& matches) {
    if (pid < 2)
        return std::nullopt;
    std::unordered_set<std::int32_t> seen;
    std::int32_t current = pid;
    for (std::size_t walked = 0; walked < limit && seen.insert(current).second; ++walked) {
        if (matches(current))
            return current;
        const auto next = rawParent(current);
        if (!next || *next == 0 || *next == 1)
            break;
        current = *next;
    }
    return std::nullopt;
}

std::vector<std::int32_t> lineage(std::int32_t pid, std::size_t limit) {
    std::vector<std::int32_t> result;
    firstInLineage(pid, limit, [&](std::int32_t entry) {
        result.push_back(entry);
        return false;
    });
    return result;
}

} // namespace kelvra::crew::CrewProcessTree
