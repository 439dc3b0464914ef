#include "Checkpoints/CheckpointPathRemover.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace kelvra {

namespace fs = std::filesystem;

namespace {

bool hasForbiddenComponent(std::string_view relative) {
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos)
            end = relative.size();
        std::string component(relative.substr(start, end - start));
        std::transform(component.begin(), component.end(), component.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (component == ".." || component == ".git")
            return true;
        start = end + 1;
    }
    return false;
}

bool isInside(const std::string& path, const std::string& root) {
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

std::string withoutTrailingSlash(fs::path path) {
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

} // namespace

bool CheckpointPathRemover::remove(const fs::path& toplevel, std::string_view relative) {
    if (relative.empty() || relative.front() == '/' || hasForbiddenComponent(relative))
        return false;
    const fs::path target = toplevel / fs::path(std::string(relative));
    std::error_code ec;
    const std::string resolvedParent = withoutTrailingSlash(fs::weakly_canonical(target.parent_path(), ec));
    if (ec)
        return false;
    const std::string resolvedTop = withoutTrailingSlash(fs::weakly_canonical(toplevel, ec));
    if (ec || !isInside(resolvedParent, resolvedTop))
        return false;
    const auto status = fs::symlink_status(target, ec);
    if (!ec && fs::is_directory(status))
        return false;
    const bool removed = fs::remove(target, ec) && !ec;

    const std::string top = withoutTrailingSlash(toplevel);
    fs::path folder = fs::path(withoutTrailingSlash(target.parent_path()));
    while (folder.string() != top && isInside(folder.string(), top)) {
        if (!fs::is_empty(folder, ec) || ec)
            break;
        fs::remove(folder, ec);
        folder = folder.parent_path();
    }
    return removed;
}

} // namespace kelvra
