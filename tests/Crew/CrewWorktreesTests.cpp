#include "Crew/CrewWorktrees.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <QCoro/QCoroTask>

#include "support/GitRepoFixture.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using CreateError = CrewWorktrees::CreateError;
using Disposal = CrewWorktrees::Disposal;

std::string trimmedLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Runs git in any folder (a linked worktree) and returns its trimmed output; throws on failure.
std::string gitIn(const fs::path& directory, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"/usr/bin/git"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto result = test::runProgram(argv, directory);
    if (result.status != 0)
        throw std::runtime_error("git failed in " + directory.string());
    return trimmedLine(result.output);
}

// A repository with one commit, ignored environment files and an ignored cache folder listed in
// its .worktreeinclude, and ignored build output that is not listed.
class CrewWorktreesTest : public ::testing::Test {
protected:
    CrewWorktreesTest() {
        m_repo.write(".gitignore", ".env\ncache/\nbuild/\n");
        m_repo.write(".worktreeinclude", "# copied\n.env\ncache\n.env.missing\n");
        m_repo.write("src/app.c", "int main(void) { return 0; }\n");
        m_base = m_repo.commitAll("first");
        m_repo.write(".env", "TOKEN=local\n");
        m_repo.write("cache/data.bin", std::string(4096, 'd'));
        m_repo.write("cache/nested/more.txt", "more\n");
        m_repo.write("build/out.o", "object\n");
    }

    std::string root() const { return m_repo.pathString(); }

    static CrewWorktrees::CreateResult create(const std::string& directory, const std::string& name) {
        return QCoro::waitFor(CrewWorktrees::create(directory, name));
    }

    CrewWorktree createWorker(const std::string& name, const std::string& directory = {}) const {
        auto result = create(directory.empty() ? root() : directory, name);
        if (const auto* error = std::get_if<CreateError>(&result))
            throw std::runtime_error("creation failed: " + error->message());
        return std::get<CrewWorktree>(result);
    }

    CrewWorktree expected(const std::string& leaf, const std::string& base) const {
        return {root(), root() + "/.worktree/" + leaf, "kelvra/" + leaf, base};
    }

    std::vector<std::string> worktreePaths() const {
        std::vector<std::string> paths;
        std::istringstream lines(m_repo.git({"worktree", "list", "--porcelain"}));
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("worktree "))
                paths.push_back(line.substr(9));
        return paths;
    }

    bool hasBranch(const std::string& branch) const {
        return !trimmedLine(m_repo.git({"branch", "--list", branch})).empty();
    }

    std::string excludeFile() const { return test::readFile(m_repo.path() / ".git" / "info" / "exclude"); }

    test::GitRepoFixture m_repo;
    std::string m_base;
};

TEST_F(CrewWorktreesTest, TwoWorkersOfOneNameAtOnceGetTheLeafAndItsSecondNumber) {
    auto first = CrewWorktrees::create(root(), "Luca");
    auto second = CrewWorktrees::create(root(), "Luca");
    const auto secondResult = QCoro::waitFor(second);
    const auto firstResult = QCoro::waitFor(first);

    EXPECT_EQ(std::get<CrewWorktree>(firstResult), expected("luca", m_base));
    EXPECT_EQ(std::get<CrewWorktree>(secondResult), expected("luca-2", m_base));
    EXPECT_EQ(worktreePaths(), (std::vector<std::string>{root(), root() + "/.worktree/luca", root() + "/.worktree/luca-2"}));
    EXPECT_EQ(trimmedLine(m_repo.git({"branch", "--list", "kelvra/*", "--format=%(refname:short) %(objectname)"})),
              "kelvra/luca " + m_base + "\nkelvra/luca-2 " + m_base);
    EXPECT_EQ(gitIn(root() + "/.worktree/luca-2", {"branch", "--show-current"}), "kelvra/luca-2");
}

TEST_F(CrewWorktreesTest, CopiesTheListedIgnoredEntriesOnly) {
    const CrewWorktree worker = createWorker("Luca");
    const fs::path folder = worker.path;
    EXPECT_EQ(test::readFile(folder / ".env"), "TOKEN=local\n");
    EXPECT_EQ(test::readFile(folder / "cache" / "data.bin"), std::string(4096, 'd'));
    EXPECT_EQ(test::readFile(folder / "cache" / "nested" / "more.txt"), "more\n");
    EXPECT_FALSE(fs::exists(folder / "build"));
    EXPECT_FALSE(fs::exists(folder / ".env.missing"));
    EXPECT_EQ(test::readFile(folder / "src" / "app.c"), "int main(void) { return 0; }\n");
}

TEST_F(CrewWorktreesTest, ExcludesTheWorktreeFolderOnceAndKeepsTheIncludeFile) {
    createWorker("Luca");
    createWorker("Mia");
    const std::string exclude = excludeFile();
    EXPECT_TRUE(exclude.ends_with("\n.worktree/\n")) << exclude;
    EXPECT_EQ(exclude.find(".worktree/"), exclude.rfind(".worktree/"));
    EXPECT_EQ(test::readFile(m_repo.path() / ".worktreeinclude"), "# copied\n.env\ncache\n.env.missing\n");
    EXPECT_EQ(trimmedLine(m_repo.git({"status", "--porcelain"})), "");
}

TEST(CrewWorktrees, SeedsTheIncludeFileWhereThereIsNone) {
    test::GitRepoFixture repo;
    repo.write(".gitignore", ".env*\n");
    const std::string base = repo.commitAll("first");
    repo.write(".env.prod", "A=1\n");
    const auto result = QCoro::waitFor(CrewWorktrees::create(repo.pathString(), "Luca"));
    ASSERT_TRUE(std::holds_alternative<CrewWorktree>(result));
    const std::string seeded = test::readFile(repo.path() / ".worktreeinclude");
    EXPECT_TRUE(seeded.ends_with(".env.staging.local\n.env.prod\n")) << seeded;
    // The seeded file lists .env.prod, which the new worktree got.
    EXPECT_EQ(test::readFile(repo.path() / ".worktree" / "luca" / ".env.prod"), "A=1\n");
}

struct TakenCase {
    const char* name;
    std::function<void(test::GitRepoFixture&)> setUp;
    std::string expectedLeaf;
};

class CrewWorktreesTakenTest : public CrewWorktreesTest, public ::testing::WithParamInterface<TakenCase> {};

TEST_P(CrewWorktreesTakenTest, MovesOnToTheNextFreeNumber) {
    GetParam().setUp(m_repo);
    EXPECT_EQ(createWorker("Luca"), expected(GetParam().expectedLeaf, m_base));
}

INSTANTIATE_TEST_SUITE_P(
    Leaves, CrewWorktreesTakenTest,
    ::testing::Values(
        TakenCase{"Free", [](test::GitRepoFixture&) {}, "luca"},
        TakenCase{"KeptBranch", [](test::GitRepoFixture& repo) { repo.git({"branch", "kelvra/luca"}); }, "luca-2"},
        TakenCase{"StrayFolder", [](test::GitRepoFixture& repo) { repo.write(".worktree/luca/notes.txt", "x"); },
                  "luca-2"},
        TakenCase{"StrayFile", [](test::GitRepoFixture& repo) { repo.write(".worktree/luca", "x"); }, "luca-2"},
        TakenCase{"BranchThenFolder",
                  [](test::GitRepoFixture& repo) {
                      repo.git({"branch", "kelvra/luca"});
                      repo.write(".worktree/luca-2/notes.txt", "x");
                  },
                  "luca-3"},
        TakenCase{"OtherPrefixesDoNotCount",
                  [](test::GitRepoFixture& repo) {
                      repo.git({"branch", "luca"});
                      repo.git({"branch", "kelvra/lucas"});
                      repo.git({"tag", "kelvra/luca-2"});
                  },
                  "luca"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CrewWorktreesTest, NameWithoutAsciiLettersOrDigitsIsAgent) {
    EXPECT_EQ(createWorker("日本 ✨"), expected("agent", m_base));
    EXPECT_EQ(createWorker("—"), expected("agent-2", m_base));
}

TEST_F(CrewWorktreesTest, StartingInsideALinkedWorktreeForksItsCommitUnderTheMainCheckout) {
    const CrewWorktree luca = createWorker("Luca");
    fs::create_directories(fs::path(luca.path) / "src" / "deep");
    std::filesystem::copy_file(m_repo.path() / "src" / "app.c", fs::path(luca.path) / "src" / "deep" / "copy.c");
    gitIn(luca.path, {"add", "-A"});
    gitIn(luca.path, {"commit", "-q", "-m", "luca's work"});
    const std::string lucaCommit = gitIn(luca.path, {"rev-parse", "HEAD"});

    EXPECT_EQ(createWorker("Mia", luca.path + "/src/deep"), expected("mia", lucaCommit));
}

TEST(CrewWorktrees, RepositoryWithoutACommitHasNothingToBranchFrom) {
    test::GitRepoFixture repo;
    const auto result = QCoro::waitFor(CrewWorktrees::create(repo.pathString(), "Luca"));
    EXPECT_EQ(std::get<CreateError>(result),
              CreateError::failed("The repository has no commit yet, so there is nothing to branch from."));
    EXPECT_FALSE(fs::exists(repo.path() / ".worktree"));
}

TEST(CrewWorktrees, PlainOrMissingFolderIsNotARepository) {
    test::TempDir plain;
    EXPECT_EQ(std::get<CreateError>(QCoro::waitFor(CrewWorktrees::create(plain.path().string(), "Luca"))),
              CreateError::notARepository());
    EXPECT_EQ(std::get<CreateError>(QCoro::waitFor(CrewWorktrees::create((plain.path() / "gone").string(), "Luca"))),
              CreateError::notARepository());
    EXPECT_TRUE(fs::is_empty(plain.path()));
}

TEST_F(CrewWorktreesTest, GitRefusalBecomesItsMessage) {
    // A branch ref that git cannot create: a file stands where the "kelvra" folder of refs would go.
    m_repo.git({"branch", "kelvra"});
    const auto result = create(root(), "Luca");
    const auto& error = std::get<CreateError>(result);
    EXPECT_EQ(error.kind(), CreateError::Kind::failed);
    EXPECT_NE(error.message().find("kelvra/luca"), std::string::npos) << error.message();
    EXPECT_FALSE(fs::exists(m_repo.path() / ".worktree" / "luca"));
    EXPECT_TRUE(excludeFile().ends_with(".worktree/\n")); // stays done
}

struct PristineCase {
    const char* name;
    std::function<void(const test::GitRepoFixture& repo, const CrewWorktree& worktree)> change;
    Disposal expected;
    bool folderRemains;
    bool branchRemains;
};

class CrewWorktreesPristineTest : public CrewWorktreesTest, public ::testing::WithParamInterface<PristineCase> {};

TEST_P(CrewWorktreesPristineTest, DisposesOnlyUntouchedWorktrees) {
    const CrewWorktree worker = createWorker("Luca");
    GetParam().change(m_repo, worker);
    EXPECT_EQ(QCoro::waitFor(CrewWorktrees::disposeIfPristine(worker)), GetParam().expected);
    EXPECT_EQ(fs::exists(worker.path), GetParam().folderRemains);
    EXPECT_EQ(hasBranch(worker.branch), GetParam().branchRemains);
    // git forgets only a removed worktree; one whose folder the user deleted stays listed as prunable.
    const auto paths = worktreePaths();
    EXPECT_EQ(std::find(paths.begin(), paths.end(), worker.path) != paths.end(), GetParam().expected == Disposal::kept);
}

INSTANTIATE_TEST_SUITE_P(
    Worktrees, CrewWorktreesPristineTest,
    ::testing::Values(
        PristineCase{"UnchangedCopiesOnly", [](const auto&, const auto&) {}, Disposal::removed, false, false},
        PristineCase{"ChangedCopiedFile",
                     [](const auto&, const CrewWorktree& w) { std::ofstream(fs::path(w.path) / ".env") << "TOKEN=changed\n"; },
                     Disposal::kept, true, true},
        PristineCase{"ChangedFileInCopiedFolder",
                     [](const auto&, const CrewWorktree& w) { std::ofstream(fs::path(w.path) / "cache" / "nested" / "more.txt") << "less\n"; },
                     Disposal::kept, true, true},
        PristineCase{"NewFileInCopiedFolder",
                     [](const auto&, const CrewWorktree& w) { std::ofstream(fs::path(w.path) / "cache" / "new.bin") << "n"; },
                     Disposal::kept, true, true},
        PristineCase{"UntrackedFile",
                     [](const auto&, const CrewWorktree& w) { std::ofstream(fs::path(w.path) / "notes.md") << "todo\n"; },
                     Disposal::kept, true, true},
        PristineCase{"StagedChange",
                     [](const auto&, const CrewWorktree& w) {
                         std::ofstream(fs::path(w.path) / "src" / "app.c") << "int main(void) { return 1; }\n";
                         gitIn(w.path, {"add", "src/app.c"});
                     },
                     Disposal::kept, true, true},
        PristineCase{"UnlistedIgnoredFile",
                     [](const auto&, const CrewWorktree& w) {
                         fs::create_directories(fs::path(w.path) / "build");
                         std::ofstream(fs::path(w.path) / "build" / "out.o") << "object\n";
                     },
                     Disposal::kept, true, true},
        PristineCase{"Commit",
                     [](const auto&, const CrewWorktree& w) { gitIn(w.path, {"commit", "-q", "--allow-empty", "-m", "work"}); },
                     Disposal::kept, true, true},
        PristineCase{"DetachedAtBaseWhileBranchMoved",
                     [](const test::GitRepoFixture& repo, const CrewWorktree& w) {
                         gitIn(w.path, {"checkout", "-q", "--detach"});
                         repo.commitFile("later.txt", "later\n", "later");
                         repo.git({"branch", "-f", w.branch, "HEAD"});
                     },
                     Disposal::removed, false, true},
        // git refuses to remove a locked worktree or one with submodules: both stay, branch and all.
        PristineCase{"LockedWorktree",
                     [](const test::GitRepoFixture& repo, const CrewWorktree& w) { repo.git({"worktree", "lock", w.path}); },
                     Disposal::kept, true, true},
        PristineCase{"SubmoduleCheckedOut",
                     [](const test::GitRepoFixture& repo, const auto&) {
                         fs::create_directories(repo.path() / ".git" / "worktrees" / "luca" / "modules" / "lib");
                     },
                     Disposal::kept, true, true},
        PristineCase{"FolderDeletedByUser",
                     [](const auto&, const CrewWorktree& w) { fs::remove_all(w.path); },
                     Disposal::kept, false, true}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra
