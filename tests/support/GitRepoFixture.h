#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace kelvra::test {

// A real git repository in a fresh temporary directory, with a local identity so commits work
// under the test's private HOME. Commands run /usr/bin/git directly; a failing command throws
// with its output, so a test never goes on from a half-built repository.
class GitRepoFixture final {
public:
    struct Result {
        int status = 0;
        std::string output; // standard output only
    };

    // git init with the given initial branch; bare repositories have no working tree.
    explicit GitRepoFixture(const std::string& initialBranch = "main", bool bare = false);

    const std::filesystem::path& path() const { return m_dir.path(); }
    std::string pathString() const { return m_dir.path().string(); }

    // Runs git in the repository and returns its standard output; throws on a non-zero exit.
    std::string git(const std::vector<std::string>& arguments) const;
    // Runs git and returns status and output without throwing.
    Result tryGit(const std::vector<std::string>& arguments) const;

    // Writes a file (parents created) relative to the repository root.
    std::filesystem::path write(const std::filesystem::path& relative, const std::string& content) const;
    // Stages everything and commits; returns the new commit's full hash.
    std::string commitAll(const std::string& message) const;
    // write + commitAll.
    std::string commitFile(const std::filesystem::path& relative, const std::string& content,
                           const std::string& message) const;
    // Commits different content for the file on a side branch and on the current one, then
    // merges them, which leaves its entries unmerged in the index.
    void leaveUnmerged(const std::filesystem::path& relative) const;

private:
    TempDir m_dir;
};

// Runs a program with arguments (no shell) in a directory, capturing standard output.
GitRepoFixture::Result runProgram(const std::vector<std::string>& argv,
                                  const std::filesystem::path& directory);

} // namespace kelvra::test
