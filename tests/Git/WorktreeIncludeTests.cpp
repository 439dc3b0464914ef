#include "Git/WorktreeInclude.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QCoro/QCoroTask>

#include "support/GitRepoFixture.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::string>;

const std::string kSeededHead = "# .worktreeinclude — paths copied into new worktrees (seeded by Kelvra).\n"
                                "# Only entries that exist AND are gitignored are copied. One path per\n"
                                "# line; globs are not supported. node_modules is intentionally not\n"
                                "# listed — run your package install in each worktree instead.\n"
                                ".env\n.env.local\n.env.development\n.env.development.local\n.env.test\n"
                                ".env.test.local\n.env.production\n.env.production.local\n.env.staging\n"
                                ".env.staging.local\n";

TEST(WorktreeInclude, SeedsTheDefaultsAndTheOtherEnvironmentFilesOfTheRoot) {
    test::TempDir root;
    for (const char* name : {".env", ".env.example", ".envrc", ".env.prod", ".env.local.sample", ".env.ci.template",
                             ".env.dist", ".env.staging", "env.txt", "sub/.env.nested"})
        root.write(name, "x");
    fs::create_directories(root.path() / ".env.d");

    WorktreeInclude::ensureDefaultFile(root.path().string());
    EXPECT_EQ(test::readFile(root.path() / ".worktreeinclude"), kSeededHead + ".env.d\n.env.prod\n.envrc\n");
}

TEST(WorktreeInclude, LeavesAnExistingFileAlone) {
    test::TempDir root;
    WorktreeInclude::ensureDefaultFile(root.path().string());
    EXPECT_EQ(test::readFile(root.path() / ".worktreeinclude"), kSeededHead);
    root.write(".worktreeinclude", "secrets.json\n");
    root.write(".env.new", "x");
    WorktreeInclude::ensureDefaultFile(root.path().string());
    EXPECT_EQ(test::readFile(root.path() / ".worktreeinclude"), "secrets.json\n");
}

struct ParseCase {
    const char* name;
    std::string text;
    Entries expected;
};

class WorktreeIncludeParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(WorktreeIncludeParseTest, Cleans) {
    EXPECT_EQ(WorktreeInclude::parse(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WorktreeIncludeParseTest,
    ::testing::Values(ParseCase{"PaddedDotSlashAndTrailingSlash", "  ./config/local.json/  ", {"config/local.json"}},
                      ParseCase{"Backslashes", ".config\\secrets\\dev.json", {".config/secrets/dev.json"}},
                      ParseCase{"TabsTrimmed", "\t.env\t", {".env"}},
                      ParseCase{"RepeatedDotSlash", "./././a", {"a"}},
                      ParseCase{"RepeatedTrailingSlashes", "cache///", {"cache"}},
                      ParseCase{"AbsolutePath", "/etc/passwd", {}},
                      ParseCase{"BackslashAbsolutePath", "\\etc\\passwd", {}},
                      ParseCase{"LeadingDotDot", "../secrets", {}},
                      ParseCase{"DotDotInside", "a/../../b", {}},
                      ParseCase{"InsideGit", ".git/config", {}},
                      ParseCase{"GitItself", "./.git/", {}},
                      ParseCase{"GithubKept", ".github/workflows", {".github/workflows"}},
                      ParseCase{"NestedGitFolderKept", "vendor/.git/x", {"vendor/.git/x"}},
                      ParseCase{"Star", "*.env", {}},
                      ParseCase{"QuestionMark", ".env?", {}},
                      ParseCase{"Negation", "!.env", {}},
                      ParseCase{"Comment", "# .env", {}},
                      ParseCase{"OnlyDotSlash", "./", {}},
                      ParseCase{"RepeatsOnce", ".env\n./.env\n.env/\ncache\n.env\n", {".env", "cache"}},
                      ParseCase{"BlankLinesSkipped", "\n\n.env\n   \n", {".env"}}),
    [](const auto& row) { return std::string(row.param.name); });

std::string numberedLines(int count) {
    std::string text = "# numbered\n";
    for (int i = 0; i < count; ++i)
        text += "file-" + std::to_string(i) + "\n";
    return text;
}

TEST(WorktreeInclude, TakesTheFirstThousandEntries) {
    const Entries entries = WorktreeInclude::parse(numberedLines(1500));
    ASSERT_EQ(entries.size(), 1000u);
    EXPECT_EQ(entries.front(), "file-0");
    EXPECT_EQ(entries.back(), "file-999");
}

TEST(WorktreeInclude, ReadsOnlyAUsableFile) {
    test::TempDir root;
    EXPECT_EQ(WorktreeInclude::entries(root.path().string()), Entries{});
    root.write(".worktreeinclude", numberedLines(1500));
    EXPECT_EQ(WorktreeInclude::entries(root.path().string()).size(), 1000u);
    root.write(".worktreeinclude", ".env\n\xff\xfe\n");
    EXPECT_EQ(WorktreeInclude::entries(root.path().string()), Entries{}) << "not UTF-8";
    root.write(".worktreeinclude", ".env\n" + std::string(WorktreeInclude::kMaxFileBytes, '#'));
    EXPECT_EQ(WorktreeInclude::entries(root.path().string()), Entries{}) << "over 256 KiB";
}

TEST(WorktreeInclude, ResolvesExistingIgnoredEntriesInTheGivenOrder) {
    test::GitRepoFixture repo;
    repo.write(".gitignore", ".env*\ncache/\ntracked.txt\nlink\n");
    repo.write("tracked.txt", "t\n");
    repo.git({"add", "-f", "tracked.txt", ".gitignore"});
    repo.git({"commit", "-q", "-m", "first"});
    repo.write(".env", "A=1\n");
    repo.write("cache/data.bin", "d");
    repo.write("plain.txt", "untracked but not ignored\n");
    fs::create_symlink("nowhere", repo.path() / "link");

    const Entries resolved = QCoro::waitFor(WorktreeInclude::resolveCopyPaths(
        repo.pathString(), {"cache", "tracked.txt", ".env.missing", "link", "plain.txt", ".env"}));
    EXPECT_EQ(resolved, (Entries{"cache", ".env"}));
    EXPECT_EQ(QCoro::waitFor(WorktreeInclude::resolveCopyPaths(repo.pathString(), {".env.missing"})), Entries{});
}

TEST(WorktreeInclude, CopiesWhatIsMissingAndCountsIt) {
    test::TempDir from, to;
    from.write(".env", "A=1\n");
    from.write("config/deep/local.json", "{}\n");
    from.write("cache/a.bin", "a");
    from.write("cache/sub/b.bin", "b");
    from.write("kept.txt", "theirs\n");
    to.write("kept.txt", "mine\n");

    EXPECT_EQ(WorktreeInclude::copy(from.path().string(), to.path().string(),
                                    {".env", "config/deep/local.json", "cache", "kept.txt", "missing.txt"}),
              3);
    EXPECT_EQ(test::readFile(to.path() / ".env"), "A=1\n");
    EXPECT_EQ(test::readFile(to.path() / "config" / "deep" / "local.json"), "{}\n");
    EXPECT_EQ(test::readFile(to.path() / "cache" / "sub" / "b.bin"), "b");
    EXPECT_EQ(test::readFile(to.path() / "kept.txt"), "mine\n");
    EXPECT_FALSE(fs::exists(to.path() / "missing.txt"));
}

} // namespace
} // namespace kelvra
