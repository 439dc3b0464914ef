#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AI/RowPrinter.h"
#include "Git/CommitMenuLogic.h"
#include "Git/CommitPromptComposer.h"
#include "Git/GitResetMode.h"
#include "ReviewModelHarness.h"
#include "Workspaces/RowName.h"

namespace kelvra {
namespace {

using test::PrintTo;
using Confirmation = CommitMenuLogic::Confirmation;

const GitCommit kMenuCommit{"0123456789abcdef0123456789abcdef01234567", "Ada", {}, {"1111111"}, {}, "Fix the parser"};

CommitMenuContext menuContext(std::optional<bool> isUnpushed, bool hasWorkingChanges, bool isMerge = false) {
    CommitMenuContext context;
    context.isUnpushed = isUnpushed;
    context.hasWorkingChanges = hasWorkingChanges;
    context.isMerge = isMerge;
    context.currentBranch = "main";
    return context;
}

struct RefNameRow {
    std::string name;
    std::string candidate;
    bool plausible;
};

class CommitMenuRefName : public testing::TestWithParam<RefNameRow> {};

TEST_P(CommitMenuRefName, IsPlausible) {
    EXPECT_EQ(CommitMenuLogic::isPlausibleRefName(GetParam().candidate), GetParam().plausible);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommitMenuRefName,
    testing::Values(RefNameRow{"FolderOfBranches", "feature/login", true}, RefNameRow{"HyphenAndDigits", "fix-42", true},
                    RefNameRow{"SpacesAround", "  topic  ", true}, RefNameRow{"TabAndWideSpaceAround", "\ttopic\u00A0", true},
                    RefNameRow{"LeadingDot", ".hidden", true}, RefNameRow{"NonAsciiLetters", "caf\u00E9-\u00FC", true},
                    RefNameRow{"Delete", "odd\x7Fname", true}, RefNameRow{"Empty", "", false},
                    RefNameRow{"OnlyBlanks", " \t ", false}, RefNameRow{"At", "@", false},
                    RefNameRow{"LeadingDash", "-f", false}, RefNameRow{"LeadingSlash", "/x", false},
                    RefNameRow{"TrailingSlash", "x/", false}, RefNameRow{"TrailingDot", "x.", false},
                    RefNameRow{"TrailingLock", "x.lock", false}, RefNameRow{"TwoDots", "a..b", false},
                    RefNameRow{"TwoSlashes", "a//b", false}, RefNameRow{"AtBrace", "a@{1}", false},
                    RefNameRow{"SlashDot", "a/.b", false}, RefNameRow{"Space", "a b", false},
                    RefNameRow{"Tilde", "a~1", false}, RefNameRow{"Caret", "a^", false}, RefNameRow{"Colon", "a:b", false},
                    RefNameRow{"Question", "a?", false}, RefNameRow{"Star", "a*", false},
                    RefNameRow{"Bracket", "a[0]", false}, RefNameRow{"Backslash", "a\\b", false},
                    RefNameRow{"TabInside", "a\tb", false}, RefNameRow{"LineFeedAtEnd", "topic\n", false},
                    RefNameRow{"CarriageReturnLineFeed", "a\r\nb", false}, RefNameRow{"Escape", "a\x1B[0m", false},
                    RefNameRow{"NoBreakSpaceInside", "a\u00A0b", false}, RefNameRow{"LineSeparator", "a\u2028b", false},
                    RefNameRow{"NextLine", "a\u0085b", false}),
    [](const auto& row) { return test::rowName(row); });

struct ConfirmationRow {
    std::string name;
    std::function<Confirmation()> build;
    Confirmation expected;
};

class CommitMenuConfirmation : public testing::TestWithParam<ConfirmationRow> {};

TEST_P(CommitMenuConfirmation, Reads) {
    EXPECT_EQ(GetParam().build(), GetParam().expected);
}

const std::string kPointsAt = "main will point at 0123456 \u2014 \u201CFix the parser\u201D. ";
const std::string kOnOriginMain = " This commit is already on origin/main; rewriting it will require a force push.";

INSTANTIATE_TEST_SUITE_P(
    Rows, CommitMenuConfirmation,
    testing::Values(
        ConfirmationRow{"ResetSoftUnpushed",
                        [] {
                            return CommitMenuLogic::resetConfirmation(menuContext(true, true), kMenuCommit,
                                                                      GitResetMode::soft, "main", "origin/main");
                        },
                        {"Reset to 0123456?", kPointsAt + "Changes from the dropped commits stay staged.", "Soft Reset",
                         false}},
        ConfirmationRow{"ResetMixedWithoutBranch",
                        [] {
                            return CommitMenuLogic::resetConfirmation(menuContext(std::nullopt, false), kMenuCommit,
                                                                      GitResetMode::mixed, std::nullopt, std::nullopt);
                        },
                        {"Reset to 0123456?",
                         "the current branch will point at 0123456 \u2014 \u201CFix the parser\u201D. Changes from the "
                         "dropped commits stay in the working tree, unstaged.",
                         "Mixed Reset", false}},
        ConfirmationRow{"ResetHardWithWorkingChanges",
                        [] {
                            return CommitMenuLogic::resetConfirmation(menuContext(true, true), kMenuCommit,
                                                                      GitResetMode::hard, "main", std::nullopt);
                        },
                        {"Reset to 0123456?",
                         kPointsAt + "Changes from the dropped commits are discarded, along with your uncommitted changes.",
                         "Hard Reset", true}},
        ConfirmationRow{"ResetHardClean",
                        [] {
                            return CommitMenuLogic::resetConfirmation(menuContext(true, false), kMenuCommit,
                                                                      GitResetMode::hard, "main", std::nullopt);
                        },
                        {"Reset to 0123456?", kPointsAt + "Changes from the dropped commits are discarded.", "Hard Reset",
                         true}},
        ConfirmationRow{"ResetMixedPushed",
                        [] {
                            return CommitMenuLogic::resetConfirmation(menuContext(false, false), kMenuCommit,
                                                                      GitResetMode::mixed, "main", "origin/main");
                        },
                        {"Reset to 0123456?",
                         kPointsAt + "Changes from the dropped commits stay in the working tree, unstaged." + kOnOriginMain,
                         "Mixed Reset", false}},
        ConfirmationRow{"ResetSoftPushedUpstreamUnnamed",
                        [] {
                            return CommitMenuLogic::resetConfirmation(menuContext(false, false), kMenuCommit,
                                                                      GitResetMode::soft, "main", std::nullopt);
                        },
                        {"Reset to 0123456?",
                         kPointsAt + "Changes from the dropped commits stay staged. This commit is already on the "
                                     "remote; rewriting it will require a force push.",
                         "Soft Reset", false}},
        ConfirmationRow{"UndoWithoutUpstream",
                        [] { return CommitMenuLogic::undoConfirmation(menuContext(std::nullopt, false), kMenuCommit, std::nullopt); },
                        {"Undo last commit?",
                         "\u201CFix the parser\u201D is removed from history; its changes stay staged so you can amend and "
                         "recommit.",
                         "Undo Commit", false}},
        ConfirmationRow{"UndoUnpushed",
                        [] { return CommitMenuLogic::undoConfirmation(menuContext(true, true), kMenuCommit, "origin/main"); },
                        {"Undo last commit?",
                         "\u201CFix the parser\u201D is removed from history; its changes stay staged so you can amend and "
                         "recommit.",
                         "Undo Commit", false}},
        ConfirmationRow{"UndoPushed",
                        [] { return CommitMenuLogic::undoConfirmation(menuContext(false, true), kMenuCommit, "origin/main"); },
                        {"Undo last commit?",
                         "\u201CFix the parser\u201D is removed from history; its changes stay staged so you can amend and "
                         "recommit." + kOnOriginMain,
                         "Undo Commit", true}},
        ConfirmationRow{"RevertPlain",
                        [] { return CommitMenuLogic::revertConfirmation(menuContext(false, false), kMenuCommit); },
                        {"Revert 0123456?",
                         "A new commit undoing 0123456 \u2014 \u201CFix the parser\u201D \u2014 is created on the current "
                         "branch. History is preserved.",
                         "Revert", false}},
        ConfirmationRow{"RevertMergeWithWorkingChanges",
                        [] { return CommitMenuLogic::revertConfirmation(menuContext(false, true, true), kMenuCommit); },
                        {"Revert 0123456?",
                         "A new commit undoing 0123456 \u2014 \u201CFix the parser\u201D \u2014 is created on the current "
                         "branch. History is preserved. This is a merge commit; the changes it brought in from its second "
                         "parent are reverted. Git may refuse if your uncommitted changes overlap the reverted files.",
                         "Revert", false}},
        ConfirmationRow{"CheckoutClean",
                        [] { return CommitMenuLogic::checkoutConfirmation(menuContext(true, false), kMenuCommit); },
                        {"Checkout 0123456?",
                         "HEAD detaches at 0123456 \u2014 \u201CFix the parser\u201D. Commits made here belong to no branch "
                         "until you create one.",
                         "Checkout", false}},
        ConfirmationRow{"CheckoutWithWorkingChanges",
                        [] { return CommitMenuLogic::checkoutConfirmation(menuContext(true, true), kMenuCommit); },
                        {"Checkout 0123456?",
                         "HEAD detaches at 0123456 \u2014 \u201CFix the parser\u201D. Commits made here belong to no branch "
                         "until you create one. Uncommitted changes are carried over when they don't conflict.",
                         "Checkout", false}}),
    [](const auto& row) { return test::rowName(row); });

TEST(CommitMenuLogic, ResetMenuTitleNamesOnlyACurrentBranch) {
    auto onMain = menuContext(true, false);
    EXPECT_EQ(CommitMenuLogic::resetMenuTitle(onMain), "Reset main to This Commit");
    auto detached = onMain;
    detached.isDetached = true;
    detached.currentBranch = "HEAD";
    EXPECT_EQ(CommitMenuLogic::resetMenuTitle(detached), "Reset Current Branch to This Commit");
    auto unnamed = onMain;
    unnamed.currentBranch = "";
    EXPECT_EQ(CommitMenuLogic::resetMenuTitle(unnamed), "Reset Current Branch to This Commit");
    unnamed.currentBranch = std::nullopt;
    EXPECT_EQ(CommitMenuLogic::resetMenuTitle(unnamed), "Reset Current Branch to This Commit");
}

struct MenuArgumentsRow {
    std::string name;
    std::vector<std::string> arguments;
    std::vector<std::string> expected;
};

class CommitMenuArguments : public testing::TestWithParam<MenuArgumentsRow> {};

TEST_P(CommitMenuArguments, ForGit) {
    EXPECT_EQ(GetParam().arguments, GetParam().expected);
}

const std::string kSha = "89abcdef0123456789abcdef0123456789abcdef";
const std::string kParent = "0123456789abcdef0123456789abcdef01234567";

INSTANTIATE_TEST_SUITE_P(
    Rows, CommitMenuArguments,
    testing::Values(
        MenuArgumentsRow{"Revert", CommitMenuLogic::revertArguments(kSha, false),
                         {"revert", "--no-edit", "--end-of-options", kSha}},
        MenuArgumentsRow{"RevertMergeAgainstFirstParent", CommitMenuLogic::revertArguments(kSha, true),
                         {"revert", "--no-edit", "-m", "1", "--end-of-options", kSha}},
        MenuArgumentsRow{"UndoComparesAndSwapsHead", CommitMenuLogic::undoLastCommitArguments(kSha, kParent),
                         {"update-ref", "-m", "undo commit: moving to " + kParent, "--end-of-options", "HEAD", kParent, kSha}},
        MenuArgumentsRow{"ShowChangesPatch", CommitMenuLogic::showChangesArguments(kSha, false, false),
                         {"-c", "diff.noprefix=false", "-c", "diff.mnemonicPrefix=false", "diff", "--no-ext-diff",
                          "--no-color", "--end-of-options", kSha + "^", kSha}},
        MenuArgumentsRow{"ShowChangesCounts", CommitMenuLogic::showChangesArguments(kSha, false, true),
                         {"diff", "--numstat", "--end-of-options", kSha + "^", kSha}},
        MenuArgumentsRow{"ShowChangesOfRootPatch", CommitMenuLogic::showChangesArguments(kSha, true, false),
                         {"-c", "diff.noprefix=false", "-c", "diff.mnemonicPrefix=false", "diff", "--no-ext-diff",
                          "--no-color", "--end-of-options", "4b825dc642cb6eb9a060e54bf8d69288fbee4904", kSha}},
        MenuArgumentsRow{"ShowChangesOfRootCounts", CommitMenuLogic::showChangesArguments(kSha, true, true),
                         {"diff", "--numstat", "--end-of-options", "4b825dc642cb6eb9a060e54bf8d69288fbee4904", kSha}}),
    [](const auto& row) { return test::rowName(row); });

TEST(GitResetMode, TextsInOrderAndOnlyThoseParse) {
    std::vector<std::string> texts;
    for (const auto mode : kGitResetModes)
        texts.emplace_back(gitResetModeText(mode));
    EXPECT_EQ(texts, (std::vector<std::string>{"soft", "mixed", "hard"}));
    for (const auto mode : kGitResetModes)
        EXPECT_EQ(gitResetModeFromText(gitResetModeText(mode)), mode);
    for (const char* other : {"", "Soft", "keep", "hard "})
        EXPECT_EQ(gitResetModeFromText(other), std::nullopt) << other;
}

TEST(CommitPromptComposer, ExplainPromptQuotesTheCommitOnOneLine) {
    EXPECT_EQ(CommitPromptComposer::explainPrompt(kMenuCommit, "/work/repo"),
              "Explain commit 0123456 \u2014 \u201CFix the parser\u201D (by Ada) in this repository (/work/repo). Run "
              "`git show 0123456789abcdef0123456789abcdef01234567` to read the full message and diff, then summarize "
              "what changed and why, point out anything risky or incomplete, and suggest follow-ups if any. Do not "
              "modify files.");

    // Text typed into an agent: nothing in the quoted parts may end the line or reach the terminal.
    GitCommit hostile = kMenuCommit;
    hostile.subject = "Fix\r\nrm -rf ~\x1B[2J\x7F caf\u00E9\u00A0\u0085\u009B1m\u00A0end";
    hostile.author = "Eve\u0090\x07 Doe";
    EXPECT_EQ(CommitPromptComposer::explainPrompt(hostile, "/work/re\npo"),
              "Explain commit 0123456 \u2014 \u201CFixrm -rf ~[2J caf\u00E9\u00A01m\u00A0end\u201D (by Eve Doe) in this "
              "repository (/work/repo). Run `git show 0123456789abcdef0123456789abcdef01234567` to read the full "
              "message and diff, then summarize what changed and why, point out anything risky or incomplete, and "
              "suggest follow-ups if any. Do not modify files.");
}

// The context of each row of a real history: a root commit, a merge, pushed and unpushed
// commits, local and remote branches at one commit.
TEST(GitReviewModelMenuContext, FromTheLoadedState) {
    test::RepositoryWithOrigin remotes;
    auto& repo = remotes.repo;
    repo.git({"checkout", "-q", "-b", "side"});
    const auto side = repo.commitFile("side.txt", "s\n", "side work");
    repo.git({"checkout", "-q", "main"});
    repo.commitFile("main.txt", "m\n", "main work");
    repo.git({"merge", "-q", "--no-ff", "-m", "merge side", "side"});
    repo.git({"push", "-q", "origin", "main", "side"});
    const auto unpushed = repo.commitFile("later.txt", "l\n", "not pushed yet");
    repo.git({"branch", "dev"});
    repo.git({"remote", "set-url", "origin", "git@code.example:team/project.git"});
    repo.git({"update-ref", "refs/remotes/origin/dev", "HEAD"});
    repo.write("dirty.txt", "d\n");

    GitReviewModel model(repo.pathString());
    ASSERT_TRUE(test::settled(model));
    const auto& commits = model.commits();
    ASSERT_EQ(commits.size(), 5u);
    ASSERT_EQ(commits[0].id, unpushed);

    CommitMenuContext head;
    head.isHead = true;
    head.isUnpushed = true;
    head.hasRemoteWeb = true;
    head.currentBranch = "main";
    head.otherLocalBranches = {"dev"};
    head.hasWorkingChanges = true;
    EXPECT_EQ(model.commitMenuContext(commits[0], true), head);

    CommitMenuContext merge = head;
    merge.isHead = false;
    merge.isUnpushed = false;
    merge.isMerge = true;
    merge.otherLocalBranches = {};
    EXPECT_EQ(model.commitMenuContext(commits[1], false), merge);

    const auto sideRow = std::find_if(commits.begin(), commits.end(), [&](const GitCommit& c) { return c.id == side; });
    ASSERT_NE(sideRow, commits.end());
    EXPECT_EQ(model.commitMenuContext(*sideRow, false).otherLocalBranches, std::vector<std::string>{"side"});

    CommitMenuContext root = merge;
    root.isMerge = false;
    root.isRoot = true;
    EXPECT_EQ(model.commitMenuContext(commits.back(), false), root);

    // Detached, without an upstream: the pushed state is unknown and every branch is "other".
    repo.git({"checkout", "-q", "--detach", "HEAD"});
    model.refresh();
    ASSERT_TRUE(test::settled(model));
    const auto detached = model.commitMenuContext(model.commits()[0], true);
    EXPECT_TRUE(detached.isDetached);
    EXPECT_EQ(detached.currentBranch, "HEAD");
    EXPECT_EQ(detached.isUnpushed, std::nullopt);
    EXPECT_EQ(detached.otherLocalBranches, (std::vector<std::string>{"main", "dev"}));
}

} // namespace
} // namespace kelvra
