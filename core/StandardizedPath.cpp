#include "core/StandardizedPath.h"

#include <algorithm>
#include <vector>

namespace kelvra {

std::string standardizedPath(std::string_view path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string_view> parts;
    std::size_t position = 0;
    while (position <= path.size()) {
        const std::size_t slash = std::min(path.find('/', position), path.size());
        const std::string_view part = path.substr(position, slash - position);
        position = slash + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
            continue;
        }
        parts.push_back(part);
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            result += '/';
        result += parts[i];
    }
    if (result.empty() && !path.empty())
        result.assign(1, '.'); // not = ".": GCC 12 warns falsely (-Wrestrict) about that form
    return result;
}

} // namespace kelvra
