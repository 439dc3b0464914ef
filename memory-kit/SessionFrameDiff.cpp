#include "memory-kit/SessionFrameDiff.h"

#include <algorithm>
#include <unordered_map>

namespace kelvra::memory::SessionFrameDiff {

Frame frameLines(std::string_view screenText) {
    Frame lines;
    std::size_t start = 0;
    while (true) {
        const auto end = screenText.find('\n', start);
        std::string_view line = screenText.substr(start, end == std::string_view::npos ? end : end - start);
        while (!line.empty() && line.back() == ' ')
            line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    const auto firstFilled = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return !l.empty(); });
    lines.erase(lines.begin(), firstFilled);
    return lines;
}

double similarity(const Frame& older, const Frame& newer) {
    std::unordered_map<std::string_view, int> counts;
    std::size_t olderCount = 0;
    for (const auto& line : older) {
        if (line.empty())
            continue;
        ++counts[line];
        ++olderCount;
    }
    std::size_t newerCount = 0;
    std::size_t common = 0;
    for (const auto& line : newer) {
        if (line.empty())
            continue;
        ++newerCount;
        auto it = counts.find(line);
        if (it != counts.end() && it->second > 0) {
            --it->second;
            ++common;
        }
    }
    if (olderCount == 0)
        return newerCount == 0 ? 1.0 : 0.0;
    if (newerCount == 0)
        return 0.0;
    return double(common) / double(std::max(olderCount, newerCount));
}

Frame overlapTrim(const Frame& previousArchived, const Frame& newFrame) {
    const std::size_t longest = std::min(previousArchived.size(), newFrame.size());
    for (std::size_t k = longest; k >= 1; --k) {
        if (std::equal(previousArchived.end() - std::ptrdiff_t(k), previousArchived.end(), newFrame.begin()))
            return Frame(newFrame.begin() + std::ptrdiff_t(k), newFrame.end());
    }
    return newFrame;
}

} // namespace kelvra::memory::SessionFrameDiff
