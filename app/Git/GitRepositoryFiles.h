#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kelvra {

// A repository as its own files describe it, read without starting git, where a git run would
// cost more than the answer. Only the plain layout is read: a ".git" folder or "gitdir:" file
// found walking up one file system, owned by this user, with no environment variable or
// configuration that moves git's search or its work tree, and loose or packed refs. Everything
// else has no answer here and the caller asks git. Stateless.
class GitRepositoryFiles final {
public:
    GitRepositoryFiles() = delete;

    struct Repository {
        std::filesystem::path topLevel;        // the work tree's root
        std::filesystem::path gitDirectory;    // the work tree's own git folder
        std::filesystem::path commonDirectory; // the git folder every work tree shares
        bool operator==(const Repository&) const = default;
    };

    // The work tree holding `directory` as git would find it (real paths throughout); none when
    // there is none or it is not in the plain layout.
    static std::optional<Repository> find(const std::filesystem::path& directory);

    // The full id HEAD names, directly or through a branch, loose or packed. None when HEAD is
    // unborn or anything else; the object itself is not looked at.
    static std::optional<std::string> headCommit(const Repository& repository);

    // The local branches whose names begin with `prefix` ("kelvra/"), loose and packed, as short
    // names ("kelvra/luca"); none when the refs cannot be listed.
    static std::optional<std::set<std::string>> branchesUnder(const Repository& repository, std::string_view prefix);
};

} // namespace kelvra
