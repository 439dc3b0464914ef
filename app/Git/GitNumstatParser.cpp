#include "Git/GitNumstatParser.h"

#include <algorithm>

#include "Git/GitText.h"

namespace kelvra::GitNumstatParser {

NumstatMap parse(std::string_view text) {
    NumstatMap result;
    // Sized once up front: growing a map of 100,000 paths step by step rehashes it over and over.
    result.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t position = 0;
    while (position < text.size()) {
        auto end = text.find('\n', position);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(position, end - position);
        position = end + 1;
        const auto firstTab = line.find('\t');
        if (firstTab == std::string_view::npos)
            continue;
        const auto secondTab = line.find('\t', firstTab + 1);
        if (secondTab == std::string_view::npos)
            continue;
        auto pathEnd = line.find('\t', secondTab + 1);
        if (pathEnd == std::string_view::npos)
            pathEnd = line.size();
        const LineCounts counts{
            GitText::decimalInteger(line.substr(0, firstTab)).value_or(0),
            GitText::decimalInteger(line.substr(firstTab + 1, secondTab - firstTab - 1)).value_or(0)};
        result.insert_or_assign(GitText::unquotedPath(line.substr(secondTab + 1, pathEnd - secondTab - 1)),
                                counts);
    }
    return result;
}

} // namespace kelvra::GitNumstatParser
