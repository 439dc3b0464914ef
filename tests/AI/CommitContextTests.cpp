#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "AI/CharacterCut.h"
#include "AI/CommitMessageGenerator.h"
#include "support/GitCommandTrace.h"
#include "support/GitRepoFixture.h"
#include "RowPrinter.h"
#include "Workspaces/RowName.h"

namespace kelvra {
namespace {

using test::PrintTo;

using Context = CommitMessageGenerator::Context;
using Commands = std::vector<std::vector<std::string>>;
using test::GitRepoFixture;

// The trace keeps only the gits started with the runner's fixed options (without them); the
// context's diffs also pin the user's diff configuration.
std::vector<std::string> diff(std::vector<std::string> arguments) {
    std::vector<std::string> full{"-c", "diff.noprefix=false", "-c", "diff.mnemonicPrefix=false",
                                  "diff", "--no-color", "--no-ext-diff"};
    full.insert(full.end(), arguments.begin(), arguments.end());
    return full;
}

const std::vector<std::string> kAgainstHead = diff({"HEAD", "--"});
const std::vector<std::string> kUntracked = {"ls-files", "--others", "--exclude-standard"};
const std::vector<std::string> kLog = {"log", "--no-color", "--format=%s", "-n", "12"};
const std::vector<std::string> kStatus = {"status", "--porcelain"};

std::vector<std::string> preview(const std::string& path) {
    return diff({"--no-index", "--", "/dev/null", path});
}

// Isolates git from the machine's configuration for the whole test process.
class CommitContext : public testing::Test {
protected:
    CommitContext() {
        ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    }

    Context gather() const { return QCoro::waitFor(CommitMessageGenerator::gatherContext(m_repo.pathString())); }
    std::string plainGit(const std::vector<std::string>& arguments) const { return m_repo.tryGit(arguments).output; }

    GitRepoFixture m_repo;
};

// A repository state, the context expected of it (read from git by the test's own commands)
// and the commands the gathering runs.
struct ContextRow {
    std::string name;
    std::function<Context(const GitRepoFixture&)> prepare;
    std::function<Commands()> expectedCommands;
};

class CommitContextGathering : public CommitContext, public testing::WithParamInterface<ContextRow> {};

TEST_P(CommitContextGathering, RunsTheCommandsInOrderAndTakesWhatEachGives) {
    const Context expected = GetParam().prepare(m_repo);
    const test::GitCommandTrace trace;
    const Context context = gather();
    EXPECT_EQ(trace.commands(), GetParam().expectedCommands());
    EXPECT_EQ(context.trackedDiff, expected.trackedDiff);
    EXPECT_EQ(context.untrackedPaths, expected.untrackedPaths);
    EXPECT_EQ(context.untrackedDiffs, expected.untrackedDiffs);
    EXPECT_EQ(context.recentSubjects, expected.recentSubjects);
    EXPECT_EQ(context.statusFallback, expected.statusFallback);
}

std::string run(const GitRepoFixture& repo, const std::vector<std::string>& arguments) {
    return repo.tryGit(arguments).output;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommitContextGathering,
    testing::Values(
        ContextRow{"NoCommitYetStagedThenUnstaged",
                   [](const GitRepoFixture& repo) {
                       repo.write("a.txt", "one\n");
                       repo.git({"add", "a.txt"});
                       repo.write("a.txt", "one\ntwo\n");
                       const std::string staged = run(repo, {"diff", "--cached"});
                       const std::string unstaged = run(repo, {"diff"});
                       EXPECT_NE(staged.find("+one"), std::string::npos);
                       EXPECT_NE(unstaged.find("+two"), std::string::npos);
                       return Context{staged + "\n" + unstaged, {}, {}, {}, ""};
                   },
                   [] {
                       return Commands{kAgainstHead, diff({"--cached"}), diff({}), kUntracked, kLog};
                   }},
        ContextRow{"StagedAndUnstagedWithHistory",
                   [](const GitRepoFixture& repo) {
                       repo.commitFile("a.txt", "a\n", "feat: add a");
                       repo.commitFile("b.txt", "b\n", "fix: mend b");
                       repo.write("a.txt", "a\nstaged\n");
                       repo.git({"add", "a.txt"});
                       repo.write("b.txt", "b\nunstaged\n");
                       return Context{run(repo, {"diff", "HEAD"}), {}, {}, {"fix: mend b", "feat: add a"}, ""};
                   },
                   [] { return Commands{kAgainstHead, kUntracked, kLog}; }},
        ContextRow{"ElevenUntrackedEightPreviewed",
                   [](const GitRepoFixture& repo) {
                       repo.commitFile(".gitignore", "*.log\n", "Ignore logs");
                       repo.write("ignored.log", "noise\n");
                       Context expected;
                       expected.recentSubjects = {"Ignore logs"};
                       for (int i = 1; i <= 11; ++i) {
                           const std::string path = "new/f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt";
                           // The first file's preview runs past the per-file cut.
                           repo.write(path, i == 1 ? std::string(3000, 'x') + "\n" : "file " + std::to_string(i) + "\n");
                           expected.untrackedPaths.push_back(path);
                       }
                       for (int i = 0; i < 8; ++i) {
                           const std::string full = run(repo, {"diff", "--no-index", "--", "/dev/null",
                                                               expected.untrackedPaths[std::size_t(i)]});
                           expected.untrackedDiffs.emplace_back(full.substr(0, 1200));
                       }
                       EXPECT_EQ(expected.untrackedDiffs.front().size(), 1200u);
                       return expected;
                   },
                   [] {
                       Commands commands{kAgainstHead, kUntracked};
                       for (int i = 1; i <= 8; ++i)
                           commands.push_back(preview("new/f0" + std::to_string(i) + ".txt"));
                       commands.push_back(kLog);
                       return commands;
                   }},
        ContextRow{"NothingChanged",
                   [](const GitRepoFixture& repo) {
                       repo.commitFile("a.txt", "a\n", "Start");
                       return Context{"", {}, {}, {"Start"}, ""};
                   },
                   [] { return Commands{kAgainstHead, kUntracked, kLog, kStatus}; }},
        ContextRow{"EmptyRepository",
                   [](const GitRepoFixture&) { return Context{}; },
                   [] { return Commands{kAgainstHead, diff({"--cached"}), diff({}), kUntracked, kLog, kStatus}; }},
        ContextRow{"RemovedFromIndexOnly",
                   [](const GitRepoFixture& repo) {
                       // The file left the index but not the disk: the diff against HEAD shows
                       // it deleted, and git lists it as untracked with a preview.
                       repo.commitFile("a.txt", "a\n", "Start");
                       repo.git({"rm", "-q", "--cached", "a.txt"});
                       return Context{run(repo, {"diff", "HEAD"}), {"a.txt"}, {run(repo, {"diff", "--no-index", "--", "/dev/null", "a.txt"}).substr(0, 1200)},
                                      {"Start"}, ""};
                   },
                   [] { return Commands{kAgainstHead, kUntracked, preview("a.txt"), kLog}; }}),
    [](const auto& row) { return test::rowName(row); });

// The user's diff configuration must not change the context: each row sets one option in the
// repository (or the environment) that breaks or reshapes a plain git diff.
struct ConfigurationRow {
    std::string name;
    std::string key;          // a git configuration key, or an environment variable
    std::string value;
    bool environment = false;
};

class CommitContextConfiguration : public CommitContext, public testing::WithParamInterface<ConfigurationRow> {};

TEST_P(CommitContextConfiguration, GivesTheContextOfAPlainRepository) {
    m_repo.commitFile("src/a.txt", "a\n", "Start");
    m_repo.write("src/a.txt", "a\nchanged\n");
    m_repo.write("src/new.txt", "new\n");
    const Context plain = gather();
    ASSERT_NE(plain.trackedDiff.find("diff --git a/src/a.txt b/src/a.txt"), std::string::npos) << plain.trackedDiff;
    ASSERT_EQ(plain.untrackedDiffs.size(), 1u);

    const ConfigurationRow& row = GetParam();
    std::optional<test::ScopedEnv> variable;
    if (row.environment)
        variable.emplace(row.key.c_str(), row.value.c_str());
    else
        m_repo.git({"config", row.key, row.value});
    ASSERT_NE(plainGit({"diff", "HEAD"}), plain.trackedDiff) << "the option changes nothing in git itself";

    EXPECT_EQ(gather(), plain);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommitContextConfiguration,
    testing::Values(ConfigurationRow{"ExternalDiffInRepository", "diff.external", "/nonexistent/difftool"},
                    ConfigurationRow{"ExternalDiffInEnvironment", "GIT_EXTERNAL_DIFF", "/nonexistent/difftool", true},
                    ConfigurationRow{"NoPrefix", "diff.noprefix", "true"},
                    ConfigurationRow{"MnemonicPrefix", "diff.mnemonicPrefix", "true"}),
    [](const auto& row) { return test::rowName(row); });

} // namespace
} // namespace kelvra
