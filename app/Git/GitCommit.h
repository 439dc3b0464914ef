#pragma once

#include <string>
#include <vector>

#include "Git/GitFileStatus.h"
#include "core/IsoDate.h"

namespace kelvra {

// One decoration of a commit (a branch, remote-tracking branch or tag label).
struct GitRef {
    enum class Category { head, branch, remote, tag, other };

    std::string name;
    Category category = Category::other;

    bool operator==(const GitRef&) const = default;
};

// One history row; identified by its full hash.
struct GitCommit {
    std::string id;
    std::string author;
    Date authorDate{};
    std::vector<std::string> parents; // first parent first; empty for a root commit
    std::vector<GitRef> refs;
    std::string subject;

    bool operator==(const GitCommit&) const = default;
};

// One changed file of a commit (the new path for a rename or copy); identified by its path.
struct GitCommitFile {
    std::string path;
    GitFileStatus status;

    bool operator==(const GitCommitFile&) const = default;
};

} // namespace kelvra
