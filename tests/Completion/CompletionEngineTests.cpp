#include "Completion/CompletionEngine.h"

#include "SlashCommands/Unprivileged.h"
#include "support/TempDir.h"
#include "Workspaces/RowName.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using namespace kelvra;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

void makeExecutable(const fs::path& file) {
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
}

// A project folder, two search-path folders and a file in the test's home:
//   project: src/ (a.txt), scripts/, linkdir -> src, Makefile, main.c, "my file.txt", README.md,
//            file1, file2, file10, .hidden, .env/, lots/ (f1...f20), odd/ ("a b")
//   bin1: mydir/, mytool, mytool-extra, mylink -> mytool, myscript (not executable), echo, dup
//   bin2: dup, zed
class CompletionTree {
public:
    CompletionTree() {
        for (const char* file : {"src/a.txt", "Makefile", "main.c", "my file.txt", "README.md", "file1", "file2",
                                 "file10", ".hidden", ".env/x", "odd/a b"})
            m_dir.write(fs::path("project") / file, "x");
        fs::create_directories(project() / "scripts");
        for (int i = 1; i <= 20; ++i)
            m_dir.write(project() / "lots" / ("f" + std::to_string(i)), "");
        fs::create_directory_symlink("src", project() / "linkdir");
        for (const char* tool : {"mytool", "mytool-extra", "echo", "dup"})
            makeExecutable(m_dir.write(fs::path("bin1") / tool, "#!/bin/sh\n"));
        makeExecutable(m_dir.write("bin2/dup", "#!/bin/sh\n"));
        makeExecutable(m_dir.write("bin2/zed", "#!/bin/sh\n"));
        m_dir.write("bin1/myscript", "#!/bin/sh\n");
        fs::create_directory(bin1() / "mydir");
        fs::create_symlink("mytool", bin1() / "mylink");
        // The test's own home, fresh for every test.
        std::fclose(std::fopen((fs::path(std::getenv("HOME")) / "notes.txt").c_str(), "w"));
    }

    fs::path project() const { return m_dir.path() / "project"; }
    fs::path bin1() const { return m_dir.path() / "bin1"; }
    fs::path bin2() const { return m_dir.path() / "bin2"; }
    const fs::path& root() const { return m_dir.path(); }
    std::vector<std::string> searchPaths() const { return {bin1().string(), bin2().string(), "/nonexistent-bin"}; }

private:
    test::TempDir m_dir{"kelvra-completion"};
};

std::vector<std::string> displaysOf(const std::optional<CompletionResult>& result) {
    std::vector<std::string> displays;
    if (result)
        for (const auto& item : result->items)
            displays.push_back(item.display);
    return displays;
}

struct CompleteRow {
    std::string name;
    std::string line;
    std::vector<std::string> displays; // empty: no result
    std::string firstReplacement = {};
    std::optional<std::size_t> tokenStart = std::nullopt;
};

class ShellCompletion : public testing::TestWithParam<CompleteRow> {};

TEST_P(ShellCompletion, OffersWhatAShellWould) {
    const CompletionTree tree;
    CompletionEngine engine(tree.searchPaths());
    const auto& row = GetParam();
    const auto result = engine.complete(row.line, tree.project().string());
    EXPECT_EQ(displaysOf(result), row.displays);
    if (!result)
        return;
    EXPECT_EQ(result->tokenEnd, row.line.size());
    if (!row.firstReplacement.empty()) {
        EXPECT_EQ(result->items.front().replacement, row.firstReplacement);
    }
    if (row.tokenStart) {
        EXPECT_EQ(result->tokenStart, *row.tokenStart);
    }
}

const std::vector<std::string> kMyCommands{"mydir", "mylink", "mytool", "mytool-extra"};
const std::vector<std::string> kMyFiles{"my file.txt"};
// Exactly twelve: folders first, then files in natural, case-insensitive order.
const std::vector<std::string> kProjectListing{"lots/",  "odd/",   "scripts/", "src/",     "file1",       "file2",
                                               "file10", "linkdir", "main.c",  "Makefile", "my file.txt", "README.md"};

std::vector<std::string> withParent(std::vector<std::string> displays) {
    displays.insert(displays.begin(), "../");
    return displays;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShellCompletion,
    testing::Values(
        // Command position: executables (and searchable folders) by length then name, never the
        // file that is not executable.
        CompleteRow{"CommandsShortestFirst", "my", kMyCommands, "mydir", 0},
        CompleteRow{"CommandWordIsNotAPrefixWord", "git my", kMyFiles, "my\\ file.txt", 4},
        CompleteRow{"AnOptionEndsTheCommandPosition", "sudo -E my", kMyFiles},
        CompleteRow{"AssignmentsAreSkipped", "FOO=1 BAR=2 my", kMyCommands},
        CompleteRow{"PrefixWordsAreSkipped", "sudo env my", kMyCommands},
        CompleteRow{"SeparatorStartsACommand", "ls && my", kMyCommands, "mydir", 6},
        CompleteRow{"PipeStartsACommand", "cat x | my", kMyCommands},
        CompleteRow{"SeparatorInsideAnOpenQuoteDoesNot", "echo 'a && my", kMyFiles},
        CompleteRow{"SeparatorAfterClosedQuotes", "echo \"x\" ; my", kMyCommands},
        CompleteRow{"LastLineOnly", "echo a\nmy", kMyCommands, "mydir", 7},
        CompleteRow{"BuiltinOnceBeforeCommands", "ec", {"echo"}},
        CompleteRow{"FirstFolderOnThePathWins", "du", {"dup"}},
        CompleteRow{"EmptyCommandWordOffersNothing", "sudo ", {}},
        CompleteRow{"UnknownCommandOffersNothing", "qqq", {}},
        // Paths.
        CompleteRow{"DotSlashIsAPath", "./ma", {"main.c"}, "./main.c", 0},
        CompleteRow{"CaseSensitiveFirst", "cat ma", {"main.c"}},
        CompleteRow{"CaseInsensitiveFallback", "cat MA", {"main.c", "Makefile"}},
        CompleteRow{"EscapedBlankStaysInTheWord", "cat my\\ fi", kMyFiles, "my\\ file.txt", 4},
        CompleteRow{"BlankAfterCommandListsVisibleEntries", "ls ", kProjectListing, "lots/"},
        CompleteRow{"LinkToAFolderIsAFile", "cat link", {"linkdir"}, "linkdir"},
        CompleteRow{"DotShowsHiddenEntries", "ls .", {".env/", ".hidden"}, ".env/"},
        CompleteRow{"FoldersFirst", "ls s", {"scripts/", "src/"}},
        CompleteRow{"IntoAFolder", "ls src/", {"a.txt"}, "src/a.txt", 3},
        CompleteRow{"TwelveAtMostInNaturalOrder", "ls lots/",
                    {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12"}, "lots/f1"},
        CompleteRow{"ANameThatNeedsEscaping", "cat odd/a", {"a b"}, "odd/a\\ b"},
        CompleteRow{"HomeFolder", "cat ~/no", {"notes.txt"}, "~/notes.txt"},
        CompleteRow{"UnknownUserOffersNothing", "ls ~nosuchuser-kelvra/", {}},
        CompleteRow{"NoMatch", "ls zzz", {}},
        CompleteRow{"EmptyLine", "", {}},
        CompleteRow{"BlankLine", " \t ", {}}),
    [](const auto& row) { return test::rowName(row); });

TEST(ShellCompletionItems, CarryKindDetailAndId) {
    const CompletionTree tree;
    CompletionEngine engine(tree.searchPaths());
    const auto commands = engine.complete("du", tree.project().string());
    ASSERT_TRUE(commands);
    EXPECT_EQ(commands->items.front(),
              (CompletionItem{"dup", "dup", CompletionItem::Kind::command, tree.bin1().string()}));
    EXPECT_EQ(commands->items.front().id(), "bin:dup:dup");
    const auto builtin = engine.complete("ec", tree.project().string());
    EXPECT_EQ(builtin->items.front(), (CompletionItem{"echo", "echo", CompletionItem::Kind::builtin, std::nullopt}));
    EXPECT_EQ(builtin->items.front().id(), "builtin:echo:echo");
    const auto paths = engine.complete("ls s", tree.project().string());
    EXPECT_EQ(paths->items.front(), (CompletionItem{"scripts/", "scripts/", CompletionItem::Kind::directory, std::nullopt}));
    EXPECT_EQ(paths->items.front().id(), "dir:scripts/:scripts/");
    EXPECT_EQ(engine.complete("cat ma", tree.project().string())->items.front().id(), "file:main.c:main.c");
}

struct MentionRow {
    std::string name;
    std::string line;
    std::vector<std::string> displays; // empty: no result
    std::vector<std::string> replacements = {};
};

class FileMention : public testing::TestWithParam<MentionRow> {};

TEST_P(FileMention, ListsFilesForTheAtWord) {
    const CompletionTree tree;
    CompletionEngine engine(tree.searchPaths());
    const auto& row = GetParam();
    const auto result = engine.atMention(row.line, tree.project().string());
    EXPECT_EQ(displaysOf(result), row.displays);
    if (!result || row.replacements.empty())
        return;
    std::vector<std::string> replacements;
    for (const auto& item : result->items)
        replacements.push_back(item.replacement);
    EXPECT_EQ(replacements, row.replacements);
    EXPECT_EQ(result->tokenStart, row.line.rfind('@'));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileMention,
    testing::Values(
        MentionRow{"AloneOffersParentThenTwelve", "@", withParent(kProjectListing)},
        MentionRow{"ParentOfASubfolder", "look at @src/", {"../", "a.txt"}, {"src/../", "src/a.txt"}},
        MentionRow{"NameThatCannotBeParent", "@src/a", {"a.txt"}, {"src/a.txt"}},
        MentionRow{"DotShowsHiddenAndParent", "@.", {"../", ".env/", ".hidden"}},
        MentionRow{"DotDot", "@..", {"../"}, {"../"}},
        MentionRow{"ThirteenWithTheParent", "@lots/",
                   {"../", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12"}},
        MentionRow{"AfterAnOrdinaryCommand", "git commit -m @RE", {"README.md"}, {"README.md"}},
        MentionRow{"NotAfterAPackageInstaller", "npm install @types/no", {}},
        MentionRow{"NotAfterAPrefixedInstaller", "sudo pnpm add @sc", {}},
        MentionRow{"OnlyTheLastWord", "@src now", {}},
        MentionRow{"NoMatchOffersNothing", "@zzz", {}}),
    [](const auto& row) { return test::rowName(row); });

TEST(FileMentionAtRoot, OffersNoParent) {
    CompletionEngine engine(std::vector<std::string>{});
    const auto result = engine.atMention("@", "/");
    ASSERT_TRUE(result);
    EXPECT_NE(result->items.front().display, "../");
    EXPECT_FALSE(engine.atMention("@../..", "/"));
}

struct ResolveRow {
    std::string name;
    std::string path;
    std::string workingDirectory;
    std::string resolved; // "~" at the start stands for the test's home
};

class MentionPath : public testing::TestWithParam<ResolveRow> {};

TEST_P(MentionPath, ResolvesWithoutTouchingFiles) {
    std::string expected = GetParam().resolved;
    if (expected.starts_with('~'))
        expected = fs::path(std::getenv("HOME")).lexically_normal().string() + expected.substr(1);
    if (expected.size() > 1 && expected.back() == '/')
        expected.pop_back();
    EXPECT_EQ(CompletionEngine::resolveMentionPath(GetParam().path, GetParam().workingDirectory), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MentionPath,
    testing::Values(ResolveRow{"FoldsDotsAgainstTheFolder", "src/../lib/./a.txt", "/work/p", "/work/p/lib/a.txt"},
                    ResolveRow{"StopsAtTheRoot", "../../../..", "/a", "/"},
                    ResolveRow{"AbsoluteIgnoresTheFolder", "/x//./y/", "/w", "/x/y"},
                    ResolveRow{"EmptyIsTheFolder", "", "/w/p/", "/w/p"},
                    ResolveRow{"HomeTilde", "~/a/../b", "/w", "~/b"},
                    ResolveRow{"UserTilde", "~root/x", "/w", "/root/x"},
                    ResolveRow{"UnknownUserStaysAsTyped", "~nosuchuser-kelvra/a", "/w", "/~nosuchuser-kelvra/a"}),
    [](const auto& row) { return test::rowName(row); });

struct TokenRow {
    std::string name;
    std::string row;
    std::size_t start;
};

class TrailingToken : public testing::TestWithParam<TokenRow> {};

TEST_P(TrailingToken, StartsAfterTheLastUnescapedBlank) {
    EXPECT_EQ(CompletionEngine::trailingTokenStart(GetParam().row), GetParam().start);
}

INSTANTIATE_TEST_SUITE_P(Table, TrailingToken,
                         testing::Values(TokenRow{"NoBlank", "word", 0}, TokenRow{"AfterBlank", "ls wo", 3},
                                         TokenRow{"AfterTab", "ls\two", 3}, TokenRow{"TrailingBlank", "ls ", 3},
                                         TokenRow{"EscapedBlank", "ls a\\ b", 3},
                                         TokenRow{"EscapedBackslashThenBlank", "ls a\\\\ b", 7},
                                         TokenRow{"QuotesDoNotCount", "ls \"a b", 6}),
                         [](const auto& row) { return test::rowName(row); });

struct QuotingRow {
    std::string name;
    std::string path;
    bool needsQuoting;
};

class PathQuoting : public testing::TestWithParam<QuotingRow> {};

TEST_P(PathQuoting, NeedsQuotingBeyondLettersNumbersAndPathPunctuation) {
    EXPECT_EQ(CompletionEngine::needsQuoting(GetParam().path), GetParam().needsQuoting);
}

INSTANTIATE_TEST_SUITE_P(Table, PathQuoting,
                         testing::Values(QuotingRow{"Plain", "src/lib2/a.txt", false},
                                         QuotingRow{"Punctuation", "a_b-c+d@e%f,g:h", false},
                                         QuotingRow{"UnicodeLetters", "d\xC3\xA9j\xC3\xA0/\xE6\x97\xA5", false},
                                         QuotingRow{"Empty", "", false}, QuotingRow{"Blank", "my file", true},
                                         QuotingRow{"Bang", "wow!", true}, QuotingRow{"LineFeed", "a\nb", true},
                                         QuotingRow{"Dollar", "$x", true}, QuotingRow{"Tilde", "~/a", true}),
                         [](const auto& row) { return test::rowName(row); });

TEST(CompletionCaches, AFolderChangeWithinTheSameSecondIsSeen) {
    const CompletionTree tree;
    CompletionEngine engine(tree.searchPaths());
    const auto folder = tree.project() / "src";
    ASSERT_EQ(displaysOf(engine.complete("cat src/", tree.project().string())), (std::vector<std::string>{"a.txt"}));
    struct stat before {};
    ASSERT_EQ(::stat(folder.c_str(), &before), 0);
    std::fclose(std::fopen((folder / "b.txt").c_str(), "w"));
    // The old modification time back: the listing is taken from the cache.
    timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
    EXPECT_EQ(displaysOf(engine.complete("cat src/", tree.project().string())), (std::vector<std::string>{"a.txt"}));
    // One nanosecond later, the same second: listed again.
    times[1].tv_nsec = (before.st_mtim.tv_nsec + 1) % 1'000'000'000;
    if (times[1].tv_nsec == 0)
        times[1].tv_nsec = 2;
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
    EXPECT_EQ(displaysOf(engine.complete("cat src/", tree.project().string())),
              (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST(CompletionCaches, ThirtyTwoListingsEmptyTheFolderCache) {
    const CompletionTree tree;
    CompletionEngine engine(tree.searchPaths());
    const auto folder = tree.project() / "src";
    engine.complete("cat src/", tree.project().string());
    struct stat before {};
    ASSERT_EQ(::stat(folder.c_str(), &before), 0);
    std::fclose(std::fopen((folder / "b.txt").c_str(), "w"));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
    for (int i = 0; i < 31; ++i) {
        fs::create_directory(tree.root() / ("d" + std::to_string(i)));
        engine.complete("ls d" + std::to_string(i) + "/", tree.root().string());
    }
    EXPECT_EQ(displaysOf(engine.complete("cat src/", tree.project().string())), (std::vector<std::string>{"a.txt"}));
    engine.complete("ls /", "/"); // the 33rd folder: the cache held 32
    EXPECT_EQ(displaysOf(engine.complete("cat src/", tree.project().string())),
              (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST(CompletionCaches, ExecutablesAreScannedAgainAfterSixtySeconds) {
    const CompletionTree tree;
    auto now = std::chrono::steady_clock::time_point{} + 1000s;
    CompletionEngine engine(tree.searchPaths(), [&] { return now; });
    EXPECT_FALSE(engine.complete("newt", "/"));
    std::fclose(std::fopen((tree.bin2() / "newtool").c_str(), "w"));
    makeExecutable(tree.bin2() / "newtool");
    EXPECT_FALSE(engine.complete("newt", "/"));
    now += 59s;
    EXPECT_FALSE(engine.complete("newt", "/"));
    now += 1s;
    EXPECT_EQ(displaysOf(engine.complete("newt", "/")), (std::vector<std::string>{"newtool"}));
}

TEST(CompletionSearchPath, DefaultsFollowPathThenSystemFoldersOnce) {
    test::ScopedEnv path("PATH", "/usr/bin::/opt/x:/usr/bin:/bin");
    const CompletionEngine engine;
    const std::string localBin = (fs::path(std::getenv("HOME")) / ".local/bin").string();
    EXPECT_EQ(engine.searchPaths(),
              (std::vector<std::string>{"/usr/bin", "/opt/x", "/bin", "/opt/homebrew/bin", "/opt/homebrew/sbin",
                                        "/usr/local/bin", "/usr/sbin", "/sbin", localBin}));
}

TEST(CompletionBigFolder, TenThousandEntriesCutToTwelveInNaturalOrder) {
    test::TempDir dir("kelvra-completion-big");
    for (int i = 1; i <= 10'000; ++i)
        std::fclose(std::fopen((dir.path() / ("f" + std::to_string(i))).c_str(), "w"));
    CompletionEngine engine(std::vector<std::string>{});
    EXPECT_EQ(displaysOf(engine.complete("ls f99", dir.path().string())),
              (std::vector<std::string>{"f99", "f990", "f991", "f992", "f993", "f994", "f995", "f996", "f997", "f998",
                                        "f999", "f9900"}));
    EXPECT_EQ(engine.complete("ls ", dir.path().string())->items.size(), CompletionEngine::maxItems);
}

TEST(CompletionUnreadable, FoldersThatCannotBeListedOfferNothing) {
    if (test::rerunUnprivileged())
        return;
    const CompletionTree tree;
    const auto locked = tree.project() / "locked";
    fs::create_directory(locked);
    std::fclose(std::fopen((locked / "inside").c_str(), "w"));
    fs::permissions(locked, fs::perms::none);
    fs::permissions(tree.bin1(), fs::perms::none);
    CompletionEngine engine(tree.searchPaths());
    EXPECT_FALSE(engine.complete("ls locked/", tree.project().string()));
    // The unreadable first folder gives no commands; the second still does.
    EXPECT_FALSE(engine.complete("my", tree.project().string()));
    const auto dup = engine.complete("du", tree.project().string());
    ASSERT_TRUE(dup);
    EXPECT_EQ(dup->items.front().detail, tree.bin2().string());
    fs::permissions(locked, fs::perms::owner_all);
    fs::permissions(tree.bin1(), fs::perms::owner_all);
}

} // namespace
