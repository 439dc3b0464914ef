// The composer's state machine, driven as the view drives it: edits, keys, accepts and drops.
#include "ComposerFixture.h"

#include "Composer/BareShellPromptRouting.h"

#include <algorithm>

namespace kelvra {
namespace {

using Key = InputComposer::Key;
using Popup = InputComposer::Popup;

class ComposerTest : public testing::Test {
protected:
    void SetUp() override {
        libraries.load();
        composer.onAttachSkill = [this](const Skill& skill) -> std::optional<std::string> {
            attached.push_back(skill.name);
            if (refuseAttach)
                return std::nullopt;
            const auto result = libraries.skills.attach(skill, libraries.workPath());
            return result ? std::optional<std::string>(result->mention) : std::nullopt;
        };
        composer.onTypedInput = [this] { ++typedInputs; };
    }

    std::vector<std::string> rowNames() const {
        std::vector<std::string> names;
        if (const auto menu = composer.popupMenu())
            for (const auto& row : menu->rows)
                names.push_back(row.name);
        return names;
    }

    // Moves the highlight of the open popup to the row of that name.
    void highlight(const std::string& name) {
        const auto names = rowNames();
        const auto found = std::find(names.begin(), names.end(), name);
        ASSERT_NE(found, names.end()) << name;
        while (composer.handleKey(Key::up)) {
            if (composer.popupMenu()->selectionIndex == 0)
                break;
        }
        for (auto index = found - names.begin(); index > 0; --index)
            ASSERT_TRUE(composer.handleKey(Key::down));
    }

    void checkInvariants() const {
        if (!composer.slashMatches().empty() || !composer.skillMatches().empty()) {
            EXPECT_FALSE(composer.atMentionResult()) << composer.text();
        }
        const bool others = !composer.slashMatches().empty() || !composer.skillMatches().empty()
                            || (composer.atMentionResult() && !composer.atMentionResult()->items.empty());
        if (others) {
            EXPECT_FALSE(composer.completionResult()) << composer.text();
        }
    }

    void recordHistory(const std::vector<std::string>& commands) {
        for (const auto& command : commands)
            libraries.history.record(command, libraries.workPath());
    }

    test::ComposerLibraries libraries;
    test::RecordingSession session{libraries.workPath()};
    InputComposer composer{session, libraries.history, libraries.slashCommands, libraries.skills, libraries.engine};
    std::vector<std::string> attached;
    bool refuseAttach = false;
    int typedInputs = 0;
};

// Which popup an edit opens: slash over skill over "@" over completion.
struct RefreshCase {
    const char* name;
    std::string text;
    Popup popup;
    std::vector<std::string> rows; // empty: only the popup kind is checked
};

class ComposerRefreshTest : public ComposerTest, public testing::WithParamInterface<RefreshCase> {};

TEST_P(ComposerRefreshTest, OpensTheFirstPopupWithRows) {
    composer.setText(GetParam().text);
    EXPECT_EQ(composer.popup(), GetParam().popup);
    if (!GetParam().rows.empty()) {
        EXPECT_EQ(rowNames(), GetParam().rows);
    }
    checkInvariants();
    EXPECT_EQ(typedInputs, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ComposerRefreshTest,
    testing::Values(RefreshCase{"SlashAlone", "/", Popup::slashCommands, {"/commit", "/release", "/review"}},
                    RefreshCase{"SlashPrefix", "/rev", Popup::slashCommands, {"/review"}},
                    RefreshCase{"SlashWithArguments", "/review now", Popup::none, {}},
                    RefreshCase{"SkillHash", "fix #", Popup::skills, {"#lint-fix", "#notes"}},
                    RefreshCase{"SkillPrefix", "fix #lin", Popup::skills, {"#lint-fix"}},
                    RefreshCase{"SkillAfterBlank", "fix #lin ", Popup::none, {}},
                    RefreshCase{"AtMention", "cat @al", Popup::atMention, {"alpha.txt", "alpine.md"}},
                    RefreshCase{"AtMentionInsideSlashArguments", "/review @al", Popup::atMention, {}},
                    RefreshCase{"CompletionNeedsTab", "cat al", Popup::none, {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ComposerTest, CompletionFollowsEditsUntilAnotherPopupTakesOver) {
    composer.setText("cat al");
    ASSERT_TRUE(composer.handleKey(Key::tab));
    EXPECT_TRUE(composer.completionActive());
    EXPECT_EQ(composer.popup(), Popup::completions);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"alpha.txt", "alpine.md"}));

    composer.setText("cat alx"); // no candidate for now, still active
    EXPECT_TRUE(composer.completionActive());
    EXPECT_EQ(composer.popup(), Popup::none);
    composer.setText("cat alp");
    EXPECT_EQ(composer.popup(), Popup::completions);

    composer.setText("cat @alp"); // the "@" popup takes over and ends completion
    EXPECT_EQ(composer.popup(), Popup::atMention);
    EXPECT_FALSE(composer.completionActive());
    checkInvariants();

    composer.setText("cat al");
    ASSERT_TRUE(composer.handleKey(Key::tab));
    composer.setText("");
    EXPECT_FALSE(composer.completionActive());
}

TEST_F(ComposerTest, LibraryChangesRefreshTheOpenPopupAndKeepItsSelection) {
    composer.setText("/");
    ASSERT_TRUE(composer.handleKey(Key::down));
    test::ComposerLibraries::writeFile(test::testHome() / ".claude/commands/deploy.md", test::commandFile("Deploy"));
    libraries.slashCommands.refresh({}, true, false);
    ASSERT_TRUE(test::waitUntil([&] { return composer.slashMatches().size() == 4; }));
    EXPECT_EQ(composer.slashSelection(), 1u);
}

// Tab on the highlighted row, Return where it differs, and clicks.
TEST_F(ComposerTest, AcceptingASlashCommandLeavesItReadyForArguments) {
    composer.setText("/rev");
    ASSERT_TRUE(composer.handleKey(Key::tab));
    EXPECT_EQ(composer.text(), "/review ");
    EXPECT_EQ(composer.popup(), Popup::none);

    composer.setText("/");
    highlight("/release");
    composer.submit(); // "/" alone completes the highlighted command
    EXPECT_EQ(composer.text(), "/release ");
    EXPECT_TRUE(session.submitted.empty());

    composer.setText("/re");
    highlight("/review");
    composer.pickPopupRow(0); // a click takes the clicked row, not the highlighted one
    EXPECT_EQ(composer.text(), "/release ");
}

TEST_F(ComposerTest, AcceptingASkillReplacesTheMentionOrAppendsIt) {
    composer.setText("fix it with #lin");
    ASSERT_TRUE(composer.handleKey(Key::tab));
    const std::string mention = "@" + (test::testHome() / ".claude/skills/lint-fix/SKILL.md").string();
    ASSERT_EQ(attached, std::vector<std::string>{"lint-fix"});
    EXPECT_TRUE(composer.text().starts_with("fix it with @")) << composer.text();
    EXPECT_TRUE(composer.text().ends_with("lint-fix/SKILL.md ")) << composer.text();
    EXPECT_EQ(composer.text().find('#'), std::string::npos);

    composer.setText("plain text");
    composer.acceptSkill(libraries.skills.skills().front());
    EXPECT_TRUE(composer.text().starts_with("plain text@")) << composer.text();
    EXPECT_TRUE(composer.text().ends_with("SKILL.md "));
}

TEST_F(ComposerTest, ASkillThatCannotBeAttachedClosesThePopupUntilTheNextEdit) {
    refuseAttach = true;
    composer.setText("fix #no");
    ASSERT_EQ(composer.popup(), Popup::skills);
    composer.submit();
    EXPECT_EQ(composer.text(), "fix #no");
    EXPECT_EQ(composer.popup(), Popup::none);
    EXPECT_TRUE(session.submitted.empty());
    composer.setText("fix #not");
    EXPECT_EQ(composer.popup(), Popup::skills);
}

struct MentionCase {
    const char* name;
    std::string typed; // after "cat "
    std::string row;
    bool viaReturn;
    std::string expected; // after "cat "; "<outside>" stands for the outside folder
    bool stillListing;
};

class ComposerMentionTest : public ComposerTest, public testing::WithParamInterface<MentionCase> {};

TEST_P(ComposerMentionTest, InsertsAPlainShellPath) {
    const auto& row = GetParam();
    auto expand = [&](std::string text) {
        if (const auto at = text.find("<outside>"); at != std::string::npos)
            text.replace(at, 9, libraries.outside.path().string());
        if (const auto at = text.find("<parent>"); at != std::string::npos)
            text.replace(at, 8, libraries.work.path().parent_path().string());
        return text;
    };
    composer.setText("cat " + expand(row.typed));
    ASSERT_EQ(composer.popup(), Popup::atMention) << composer.text();
    highlight(row.row);
    if (row.viaReturn)
        composer.submit();
    else
        ASSERT_TRUE(composer.handleKey(Key::tab));
    EXPECT_EQ(composer.text(), "cat " + expand(row.expected));
    EXPECT_EQ(composer.popup() == Popup::atMention, row.stillListing);
    EXPECT_TRUE(session.submitted.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ComposerMentionTest,
    testing::Values(MentionCase{"FileRelative", "@alp", "alpha.txt", true, "alpha.txt ", false},
                    MentionCase{"FileWithTab", "@alp", "alpha.txt", false, "alpha.txt ", false},
                    MentionCase{"FolderWithTabKeepsListing", "@sr", "src/", false, "@src/", true},
                    MentionCase{"FolderWithReturnAttaches", "@sr", "src/", true, "src ", false},
                    MentionCase{"FileInSubfolder", "@src/ma", "main.cpp", true, "src/main.cpp ", false},
                    MentionCase{"BlankIsQuoted", "@my", "my file.txt", true, "\"my file.txt\" ", false},
                    MentionCase{"OutsideIsAbsolute", "@<outside>/fa", "far.txt", true, "<outside>/far.txt ", false},
                    MentionCase{"ParentIsAbsolute", "@", "../", true, "<parent> ", false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ComposerTest, ACompletionWithOneCandidateIsInsertedAtOnce) {
    composer.setText("zebra-t");
    ASSERT_TRUE(composer.handleKey(Key::tab));
    EXPECT_EQ(composer.text(), "zebra-tool ");
    EXPECT_FALSE(composer.completionActive());
    EXPECT_EQ(composer.popup(), Popup::none);
}

TEST_F(ComposerTest, AFolderCandidateKeepsCompletingIntoTheFolder) {
    composer.setText("ls s");
    ASSERT_TRUE(composer.handleKey(Key::tab)); // one candidate: src/
    EXPECT_EQ(composer.text(), "ls src/");
    EXPECT_TRUE(composer.completionActive());
    EXPECT_EQ(rowNames(), std::vector<std::string>{"main.cpp"});

    composer.submit(); // Return on a candidate that differs from the word inserts it and ends completion
    EXPECT_EQ(composer.text(), "ls src/main.cpp ");
    EXPECT_FALSE(composer.completionActive());
    EXPECT_TRUE(session.submitted.empty());
}

TEST_F(ComposerTest, ReturnOnACandidateEqualToTheWordSendsTheLine) {
    composer.setText("cat al");
    ASSERT_TRUE(composer.handleKey(Key::tab));
    composer.setText("cat alpha.txt");
    ASSERT_EQ(rowNames(), std::vector<std::string>{"alpha.txt"});
    composer.submit();
    EXPECT_EQ(session.submitted, std::vector<std::string>{"cat alpha.txt"});
    EXPECT_EQ(composer.text(), "");
}

TEST_F(ComposerTest, PopupSelectionIsClampedAndDoesNotWrap) {
    composer.setText("/");
    EXPECT_FALSE(composer.navigateSlashPopup(true) && composer.slashSelection() != 0);
    EXPECT_TRUE(composer.handleKey(Key::down));
    EXPECT_TRUE(composer.handleKey(Key::down));
    EXPECT_TRUE(composer.handleKey(Key::down));
    EXPECT_EQ(composer.slashSelection(), 2u);
    EXPECT_EQ(composer.popupMenu()->selectionIndex, 2);
    EXPECT_EQ(composer.selectedSlashMatch()->name, "review");
    EXPECT_FALSE(composer.navigateCompletionPopup(false));
}

TEST_F(ComposerTest, HistoryWalkSavesTheDraftAndRestoresIt) {
    recordHistory({"make", "git status", "ls -la"}); // most recent last
    composer.setText("dr");
    for (const char* expected : {"ls -la", "git status", "make", "make"}) {
        EXPECT_TRUE(composer.handleKey(Key::up));
        EXPECT_EQ(composer.text(), expected);
    }
    EXPECT_FALSE(composer.suggestion()); // no ghost during a walk
    for (const char* expected : {"git status", "ls -la", "dr"}) {
        EXPECT_TRUE(composer.handleKey(Key::down));
        EXPECT_EQ(composer.text(), expected);
    }
    EXPECT_FALSE(composer.historyCursor());
    EXPECT_FALSE(composer.handleKey(Key::down)); // no walk: passed on

    // An edit of a recalled command ends the walk without restoring; the next Up saves it.
    ASSERT_TRUE(composer.handleKey(Key::up));
    composer.setText("ls -lah");
    EXPECT_FALSE(composer.historyCursor());
    ASSERT_TRUE(composer.handleKey(Key::up));
    ASSERT_TRUE(composer.handleKey(Key::down));
    EXPECT_EQ(composer.text(), "ls -lah");

    composer.setText("two\nlines"); // the caret moves instead
    EXPECT_FALSE(composer.handleKey(Key::up));
    EXPECT_FALSE(composer.handleKey(Key::down));
}

TEST_F(ComposerTest, EmptyHistoryAndEmptyTextPassKeysOn) {
    EXPECT_FALSE(composer.handleKey(Key::up));
    EXPECT_FALSE(composer.handleKey(Key::tab));
    EXPECT_FALSE(composer.handleKey(Key::right));
    EXPECT_FALSE(composer.handleKey(Key::escape));
}

TEST_F(ComposerTest, TheGhostSuggestionIsTakenWithRightOrTab) {
    recordHistory({"git status --short"});
    composer.setText("git st");
    EXPECT_EQ(composer.suggestion(), "git status --short");
    EXPECT_TRUE(composer.handleKey(Key::right));
    EXPECT_EQ(composer.text(), "git status --short");

    composer.setText("git");
    EXPECT_TRUE(composer.handleKey(Key::tab)); // no completion for "git" here: the ghost
    EXPECT_EQ(composer.text(), "git status --short");
    composer.setText("/rev");
    EXPECT_FALSE(composer.suggestion()); // a popup hides it
}

TEST_F(ComposerTest, EscapeClosesOnePopupThenClearsThenPassesOn) {
    composer.setText("/rev");
    EXPECT_TRUE(composer.handleKey(Key::escape));
    EXPECT_EQ(composer.popup(), Popup::none);
    EXPECT_EQ(composer.text(), "/rev");
    composer.setText("/re"); // the next edit lifts the dismissal
    EXPECT_EQ(composer.popup(), Popup::slashCommands);
    EXPECT_TRUE(composer.handleKey(Key::escape));
    EXPECT_TRUE(composer.handleKey(Key::escape));
    EXPECT_EQ(composer.text(), "");
    EXPECT_FALSE(composer.handleKey(Key::escape));

    for (const std::string text : {"fix #", "cat @al"}) {
        composer.setText(text);
        ASSERT_NE(composer.popup(), Popup::none) << text;
        EXPECT_TRUE(composer.handleKey(Key::escape));
        EXPECT_EQ(composer.popup(), Popup::none) << text;
        EXPECT_EQ(composer.text(), text);
    }
    composer.setText("cat al");
    ASSERT_TRUE(composer.handleKey(Key::tab));
    EXPECT_TRUE(composer.handleKey(Key::escape));
    EXPECT_FALSE(composer.completionActive());
    EXPECT_EQ(composer.text(), "cat al");
}

// Return with no popup row in the way: what reaches the shell.
struct ReturnCase {
    const char* name;
    std::string text;
    std::vector<std::string> submitted;
    std::string left; // the text afterwards
};

class ComposerReturnTest : public ComposerTest, public testing::WithParamInterface<ReturnCase> {};

TEST_P(ComposerReturnTest, SendsWhatTheLineMeans) {
    composer.setText(GetParam().text);
    composer.handleKey(Key::escape); // close a popup the text may open
    if (composer.text() != GetParam().text)
        composer.setText(GetParam().text);
    composer.submit();
    EXPECT_EQ(session.submitted, GetParam().submitted);
    EXPECT_EQ(composer.text(), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ComposerReturnTest,
    testing::Values(
        ReturnCase{"ShellCommandUntrimmed", "  ls -la  ", {"  ls -la  "}, ""},
        ReturnCase{"KnownSlashCommandStartsClaude", "/review it's done", {"claude '/review it'\\''s done'"}, ""},
        ReturnCase{"SlashCommandTrimmed", "  /release now\n", {"claude '/release now'"}, ""},
        ReturnCase{"NamespacedNameIsNotKnown", "/git/commit x", {"/git/commit x"}, ""},
        ReturnCase{"UnknownSlashCommandGoesToTheShell", "/nope x", {"/nope x"}, ""},
        ReturnCase{"SkillFileMentionStartsClaude", "read @docs/guide/SKILL.md", {"claude 'read @docs/guide/SKILL.md'"}, ""},
        ReturnCase{"SkillWordWithoutAt", "cat docs/guide/SKILL.md", {"cat docs/guide/SKILL.md"}, ""},
        ReturnCase{"BlanksAndLineBreaksStay", "  \n\t ", {}, "  \n\t "},
        ReturnCase{"MultiLineCommand", "echo a\necho b", {"echo a\necho b"}, ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ComposerTest, TheFullNameOfAKnownCommandRunsItFromThePopup) {
    composer.setText("/review");
    ASSERT_EQ(composer.popup(), Popup::slashCommands);
    EXPECT_FALSE(composer.shouldCompleteSlash(*composer.selectedSlashMatch()));
    composer.submit();
    EXPECT_EQ(session.submitted, std::vector<std::string>{"claude '/review'"});

    composer.setText("/rev");
    EXPECT_TRUE(composer.shouldCompleteSlash(*composer.selectedSlashMatch()));
}

TEST_F(ComposerTest, SkillMentionRule) {
    for (const auto& [text, expected] : std::vector<std::pair<std::string, bool>>{
             {"use @a/SKILL.md", true},
             {"@SKILL.md", true},
             {"use\t@x/SKILL.md\nnow", true},
             {"use a/@SKILL.md", false},
             {"use @a/SKILL.mdx", false},
             {"use @a/skill.md", false},
             {"", false}})
        EXPECT_EQ(BareShellPromptRouting::containsSkillMention(text), expected) << text;
}

TEST_F(ComposerTest, DroppedPathsAreInsertedAsShellWords) {
    const std::string work = libraries.workPath();
    const std::string far = (libraries.outside.path() / "far.txt").string();
    composer.setText("ls");
    composer.insertDroppedPaths({work + "/alpha.txt", work + "/./src/../src/main.cpp"});
    EXPECT_EQ(composer.text(), "ls alpha.txt src/main.cpp ");

    composer.setText("");
    composer.insertDroppedPaths({work + "/my file.txt", far});
    EXPECT_EQ(composer.text(), "\"my file.txt\" " + far + " ");

    composer.setText("cp ");
    composer.insertDroppedPaths({work + "/alpha.txt"});
    EXPECT_EQ(composer.text(), "cp alpha.txt ");

    composer.insertDroppedPaths({});
    EXPECT_EQ(composer.text(), "cp alpha.txt ");
}

TEST_F(ComposerTest, ControlCInterruptsTheShell) {
    composer.cancelCurrentCommand();
    EXPECT_EQ(session.cancels, 1);
}

} // namespace
} // namespace kelvra
