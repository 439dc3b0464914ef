#pragma once

#include <string>

namespace kelvra {

// The change kind of one file, shared by the diff, status and name-status parsers. Renames and
// copies carry the path before the change.
class GitFileStatus final {
public:
    enum class Kind { renamed, copied, added, modified, deleted, untracked, conflicted };

    GitFileStatus() = default;
    static GitFileStatus renamed(std::string oldPath) { return {Kind::renamed, std::move(oldPath)}; }
    static GitFileStatus copied(std::string oldPath) { return {Kind::copied, std::move(oldPath)}; }
    static GitFileStatus added() { return {Kind::added, {}}; }
    static GitFileStatus modified() { return {Kind::modified, {}}; }
    static GitFileStatus deleted() { return {Kind::deleted, {}}; }
    static GitFileStatus untracked() { return {Kind::untracked, {}}; }
    static GitFileStatus conflicted() { return {Kind::conflicted, {}}; }

    Kind kind() const { return m_kind; }
    // The path before a rename or copy; empty for every other kind.
    const std::string& oldPath() const { return m_oldPath; }

    // The text the file rows show: "Renamed from <old>", "Added", "Modified", ...
    std::string label() const;

    bool operator==(const GitFileStatus&) const = default;

private:
    GitFileStatus(Kind kind, std::string oldPath) : m_kind(kind), m_oldPath(std::move(oldPath)) {}

    Kind m_kind = Kind::modified;
    std::string m_oldPath;
};

} // namespace kelvra
