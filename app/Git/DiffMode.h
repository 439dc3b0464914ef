#pragma once

#include <string>

namespace kelvra {

// The comparison base of the review model's diff: the merge base with the main branch or another
// branch, the changes of one commit, or the uncommitted changes against HEAD.
class DiffMode final {
public:
    enum class Kind { mainBranch, otherBranch, commit, head };

    DiffMode() = default;
    static DiffMode mainBranch(std::string name) { return {Kind::mainBranch, std::move(name)}; }
    static DiffMode otherBranch(std::string name) { return {Kind::otherBranch, std::move(name)}; }
    static DiffMode commit(std::string id) { return {Kind::commit, std::move(id)}; }
    static DiffMode head() { return {Kind::head, {}}; }

    Kind kind() const { return m_kind; }
    // The branch name or the commit id; empty for head.
    const std::string& value() const { return m_value; }

    bool operator==(const DiffMode&) const = default;

private:
    DiffMode(Kind kind, std::string value) : m_kind(kind), m_value(std::move(value)) {}

    Kind m_kind = Kind::head;
    std::string m_value;
};

} // namespace kelvra
