#include "TerminalPaneFixture.h"

#include "Terminal/ProgramPaste.h"
#include "Git/CommitPromptComposer.h"
#include "Workspaces/RowName.h"
#include "support/QtWait.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <iterator>

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

// Outside text as an issue body might carry it: a CR LF, a forged end of paste and a Ctrl-C.
const std::string kOutsideText = "one\r\ntwo\x1b[201~x\x03";
const std::string kPasteStart = "\x1b[200~";
const std::string kPasteEnd = "\x1b[201~";

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Panes whose program is the pty helper recording what it reads, started under an agent's command
// name ("codex") or under a name that is no agent's ("recorder").
class RecordingPaneTest : public test::TerminalPaneTest {
protected:
    RecordingPaneTest() {
        for (const char* name : {"codex", "recorder"}) {
            const auto script = tools.write(name, std::string("#!/bin/sh\nexec '") + KELVRA_PTY_HELPER + "' record \"$@\"\n");
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
        ::setenv("PATH", (tools.path().string() + ":" + std::getenv("PATH")).c_str(), 1);
    }

    struct Recorder {
        Uuid pane;
        std::filesystem::path file;
    };

    // A workspace whose pane runs the recorder in the alternate screen, raw, with bracketed paste
    // asked for or not; returns once the model sees all of that.
    Recorder openRecorder(bool agent, bool paste) {
        const auto file = tools.path() / ("read-" + std::to_string(++m_recorders));
        test::PaneOptions options;
        options.launchCommand = std::string(agent ? "codex " : "recorder ") + file.string() + " raw alt" + (paste ? " paste" : "");
        const Uuid pane = openPane(std::move(options));
        EXPECT_TRUE(waitUntil([&] {
            return std::filesystem::exists(file.string() + ".ready")
                   && session(pane).screenMode() == TerminalSession::ScreenMode::alternate
                   && session(pane).bracketedPasteEnabled() == paste && tracker(pane).agent().has_value() == agent;
        }));
        return {pane, file};
    }

    // Every write the session hands to the pseudo-terminal, one entry each.
    void spyOnWrites(const Uuid& pane) {
        session(pane).onRawInput = [this](const std::string& bytes) { writes.push_back(bytes); };
    }

    std::vector<std::string> writes;
    test::TempDir tools{"kelvra-recorders"};

private:
    int m_recorders = 0;
};

struct DeliveryRow {
    std::string name;
    bool paste;
    bool agent;
    bool send;
    std::vector<std::string> writes; // empty: refused, nothing happens
};

class PromptBytes : public RecordingPaneTest, public testing::WithParamInterface<DeliveryRow> {};

// The cleaning as a byte-by-byte reading gives it, to hold the faster readings to.
std::string byteByByte(std::string_view text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            plain += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n' || c == '\t' || c >= 0x20) {
            plain += char(c);
        }
    }
    return plain;
}

// The cleaning reads eight bytes at a time; every byte value at every place of a word, and a
// CR LF across the edge of one, must come out as a byte-by-byte reading gives it.
TEST(ProgramPasteText, WordAtATimeCleaningMatchesAByteByByteReading) {
    for (int value = 0; value < 256; ++value) {
        for (std::size_t at = 0; at < 17; ++at) {
            std::string text(19, 'x');
            text[at] = char(value);
            ASSERT_EQ(ProgramPaste::plainText(text), byteByByte(text)) << "byte " << value << " at " << at;
        }
    }
    for (const std::string& text : {std::string("1234567\r\nabc"), std::string("\r\r\n\n\x1b\x7f\xe2\x80\xa8\t\r"),
                                   std::string(40, '\r'), std::string("abcdefgh\x1f\x20\x80\xff\x00z", 14)})
        EXPECT_EQ(ProgramPaste::plainText(text), byteByByte(text)) << testing::PrintToString(text);
    // Cleaned after what the buffer holds, the paste opener here, which stays as it is.
    std::string buffer = kPasteStart;
    ProgramPaste::appendPlainText(buffer, kOutsideText);
    EXPECT_EQ(buffer, kPasteStart + "one\ntwo[201~x");
}

// Longer texts are cleaned sixteen bytes a step with one byte read ahead, and the last few bytes
// a word or a byte at a time: every pair of telling bytes at every place across two steps and
// the rest, and a long text dense with them, must come out as a byte-by-byte reading gives it.
TEST(ProgramPasteText, BlockCleaningMatchesAByteByByteReading) {
    const std::string telling("\r\n\x1b\t\x03\x7fx\xc3\xff\0", 10);
    for (const char first : telling) {
        for (const char second : telling) {
            for (std::size_t at = 0; at < 40; ++at) {
                std::string text(41, 'y');
                text[at] = first;
                text[at + 1] = second;
                ASSERT_EQ(ProgramPaste::plainText(text), byteByByte(text))
                    << testing::PrintToString(text) << " at " << at;
            }
        }
    }
    std::string dense;
    std::uint32_t state = 1;
    for (int i = 0; i < 100000; ++i) {
        state = state * 1664525u + 1013904223u;
        dense += (state >> 28) < 6 ? telling[(state >> 8) % telling.size()] : char('a' + (state >> 12) % 26);
    }
    EXPECT_EQ(ProgramPaste::plainText(dense), byteByByte(dense));
    EXPECT_EQ(ProgramPaste::plainText(""), "");
    // Cleaned after what the buffer holds, which stays as it is, and markers inside go too.
    std::string buffer = kPasteStart;
    const std::string inside = std::string(20, 'z') + kPasteEnd + "\r\n" + kPasteStart + std::string(20, 'z');
    ProgramPaste::appendPlainText(buffer, inside);
    EXPECT_EQ(buffer, kPasteStart + std::string(20, 'z') + "[201~\n[200~" + std::string(20, 'z'));
}

TEST_P(PromptBytes, ReachTheProgramInTheFormItExpects) {
    const DeliveryRow& row = GetParam();
    const Recorder recorder = openRecorder(row.agent, row.paste);
    addWorkspaceOf({{Uuid::random()}});
    model->setActiveTabIndex(1);
    spyOnWrites(recorder.pane);

    const bool accepted = row.send ? model->sendPrompt(recorder.pane, kOutsideText)
                                   : model->injectPrompt(recorder.pane, kOutsideText);

    EXPECT_EQ(accepted, !row.writes.empty());
    EXPECT_EQ(writes, row.writes);
    EXPECT_EQ(model->activeTabIndex(), accepted ? 0 : 1) << "the pane is focused only when text went in";
    EXPECT_FALSE(model->pendingInputInjection());
    std::string expected;
    for (const std::string& bytes : row.writes)
        expected += bytes;
    ASSERT_TRUE(waitUntil([&] { return fileText(recorder.file).size() >= expected.size(); }));
    EXPECT_EQ(fileText(recorder.file), expected);
}

const std::string kBracketed = kPasteStart + "one\ntwo[201~x" + kPasteEnd;
const std::string kAgentLines = "one\x1b\rtwo[201~x";
const std::string kPlainLines = "one\ntwo[201~x";

INSTANTIATE_TEST_SUITE_P(
    Panes, PromptBytes,
    testing::Values(DeliveryRow{"PasteAgentInject", true, true, false, {kBracketed}},
                    DeliveryRow{"PasteAgentSend", true, true, true, {kBracketed, "\r"}},
                    DeliveryRow{"PastePlainInject", true, false, false, {kBracketed}},
                    DeliveryRow{"PastePlainSend", true, false, true, {}},
                    DeliveryRow{"RawAgentInject", false, true, false, {kAgentLines}},
                    DeliveryRow{"RawAgentSend", false, true, true, {kAgentLines, "\r"}},
                    DeliveryRow{"RawPlainInject", false, false, false, {kPlainLines}},
                    DeliveryRow{"RawPlainSend", false, false, true, {}}),
    [](const auto& row) { return test::rowName(row); });

TEST_F(RecordingPaneTest, InjectingAtTheShellPromptLeavesTheTextForTheComposer) {
    const Uuid pane = openPane();
    waitForShell(pane);
    addWorkspaceOf({{Uuid::random()}});
    model->setActiveTabIndex(1);
    spyOnWrites(pane);

    EXPECT_TRUE(model->injectPrompt(pane, "first"));
    EXPECT_TRUE(model->injectPrompt(pane, "git log --oneline"));

    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(model->pendingInputInjection(), std::optional(std::pair{pane, std::string("git log --oneline")}));
    EXPECT_EQ(model->activeTabIndex(), 0);
}

TEST_F(RecordingPaneTest, InjectingIntoAGonePaneFailsWithAnError) {
    const Uuid withoutSession = Uuid::random();
    addWorkspaceOf({{withoutSession}});
    for (const Uuid& pane : {Uuid::random(), withoutSession}) {
        EXPECT_FALSE(model->injectPrompt(pane, "text"));
        ASSERT_FALSE(model->toasts().empty());
        EXPECT_EQ(model->toasts().back().text, "Target pane is gone");
        EXPECT_EQ(model->toasts().back().kind, ToastKind::error);
    }
    EXPECT_FALSE(model->pendingInputInjection());
}

// Panes without a running shell: a session each (not started) and, for agents, a tracker that saw
// the agent's command. Kinds: 'a' a Codex pane, 't' a plain terminal, 'b' a browser.
class PaneKindsTest : public test::AppModelTest {
protected:
    std::vector<Uuid> addPanes(const std::string& kinds, std::vector<PaneLeaf>& leaves) {
        std::vector<Uuid> panes;
        for (const char kind : kinds) {
            const Uuid pane = Uuid::random();
            panes.push_back(pane);
            leaves.push_back({pane, kind == 'b' ? PaneKind::browser : PaneKind::terminal,
                              "pane " + std::to_string(m_titles++)});
            if (kind == 'b')
                continue;
            addSession(pane, m_dir.path().string());
            if (kind == 'a')
                addTracker(pane).commandSubmitted("codex");
            else
                addTracker(pane);
        }
        return panes;
    }
    // One workspace of one pane tab, focused on pane `focus`.
    std::vector<Uuid> addWorkspace(const std::string& kinds, std::size_t focus, const std::string& title) {
        std::vector<PaneLeaf> leaves;
        const auto panes = addPanes(kinds, leaves);
        auto workspace = test::workspaceOf({test::paneTabOf(leaves)});
        workspace->setCustomTitle(title);
        workspace->setFocusedPaneID(panes[focus]);
        model->addWorkspace(std::move(workspace));
        return panes;
    }

private:
    test::TempDir m_dir{"kelvra-prompt-panes"};
    int m_titles = 0;
};

TEST_F(PaneKindsTest, TargetsListAgentPanesFirstAndGroupsFollowTheWorkspaces) {
    const auto first = addWorkspace("tab", 0, "api");
    const auto browserOnly = addWorkspace("b", 0, "docs");
    const auto second = addWorkspace("at", 1, "");
    model->setActiveTabIndex(2);

    const std::vector<std::pair<Uuid, std::string>> expected{
        {first[1], "api · pane 1"}, {second[0], "pane 5 · pane 4"}, {first[0], "api · pane 0"}, {second[1], "pane 5 · pane 5"}};
    const auto targets = model->terminalPromptTargets();
    ASSERT_EQ(targets.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(targets[i].paneID, expected[i].first) << i;
        EXPECT_EQ(targets[i].label, expected[i].second) << i;
        EXPECT_EQ(targets[i].isAgent, i < 2) << i;
    }

    const auto groups = model->promptTargetGroups();
    ASSERT_EQ(groups.size(), 2u) << "the browser-only workspace gives no group";
    EXPECT_EQ(groups[0], (PromptTargetGroup{model->tabs()[0]->id(), "api", false,
                                            {{first[0], "pane 0", std::nullopt}, {first[1], "pane 1", CLIAgent::codex}}}));
    EXPECT_EQ(groups[1], (PromptTargetGroup{model->tabs()[2]->id(), "pane 5", true,
                                            {{second[0], "pane 4", CLIAgent::codex}, {second[1], "pane 5", std::nullopt}}}));
}

struct ReviewRow {
    std::string name;
    std::string kinds;
    std::size_t focus;
    std::vector<std::size_t> expected; // one pane: unique; several: choose; none: none
};

class ReviewTarget : public PaneKindsTest, public testing::WithParamInterface<ReviewRow> {};

TEST_P(ReviewTarget, FollowsTheAgentsOfTheActiveWorkspace) {
    const ReviewRow& row = GetParam();
    addWorkspace("a", 0, "elsewhere");
    const auto panes = addWorkspace(row.kinds, row.focus, "here");
    model->setActiveTabIndex(1);

    const auto resolution = model->resolveReviewPromptTarget();
    std::vector<Uuid> expected;
    for (const std::size_t index : row.expected)
        expected.push_back(panes[index]);
    if (expected.empty()) {
        EXPECT_TRUE(resolution.isNone());
    } else if (expected.size() == 1) {
        ASSERT_TRUE(resolution.asUnique());
        EXPECT_EQ(resolution.asUnique()->target.paneID, expected[0]);
    } else {
        ASSERT_TRUE(resolution.asChoose());
        std::vector<Uuid> offered;
        for (const PromptTarget& target : resolution.asChoose()->targets)
            offered.push_back(target.paneID);
        EXPECT_EQ(offered, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Workspaces, ReviewTarget,
                         testing::Values(ReviewRow{"OneAgentWhateverIsFocused", "ta", 0, {1}},
                                         ReviewRow{"TwoAgentsWithFocusOnOne", "aat", 1, {0, 1}},
                                         ReviewRow{"PlainTerminalsOnly", "tt", 1, {1}},
                                         ReviewRow{"BrowserFocused", "btt", 0, {1}},
                                         ReviewRow{"NoTerminal", "b", 0, {}}),
                         [](const auto& row) { return test::rowName(row); });

struct AskRow {
    std::string name;
    std::string kinds;
    std::size_t focus;
    std::optional<std::size_t> target;
    std::string toast;
    ToastKind kind;
};

class AskAgent : public PaneKindsTest, public testing::WithParamInterface<AskRow> {};

TEST_P(AskAgent, StagesTheQuestionInTheActivePaneTab) {
    const AskRow& row = GetParam();
    const auto panes = addWorkspace(row.kinds, row.focus, "repo");
    GitCommit commit;
    commit.id = "0123456789abcdef";
    commit.subject = "Fix the parser";

    model->askAgent(commit, "/src/repo");

    ASSERT_EQ(model->toasts().size(), 1u);
    EXPECT_EQ(model->toasts().back().text, row.toast);
    EXPECT_EQ(model->toasts().back().kind, row.kind);
    if (row.target)
        EXPECT_EQ(model->pendingInputInjection(),
                  std::optional(std::pair{panes[*row.target], CommitPromptComposer::explainPrompt(commit, "/src/repo")}));
    else
        EXPECT_FALSE(model->pendingInputInjection());
}

INSTANTIATE_TEST_SUITE_P(
    Workspaces, AskAgent,
    testing::Values(AskRow{"FocusedAgent", "ta", 1, 1, "Question about 0123456 staged in Codex", ToastKind::success},
                    AskRow{"BrowserFocusedTakesTheFirstTerminal", "bta", 0, 1,
                           "Question about 0123456 staged in terminal", ToastKind::success},
                    AskRow{"NoTerminal", "b", 0, std::nullopt, "Open a terminal pane to ask an agent about this commit",
                           ToastKind::info}),
    [](const auto& row) { return test::rowName(row); });

// The lists answer from memory between changes. Three workspaces, read once before each change:
//   "api": p0 a shell in "app" (untitled), p1 "build" running Codex, p2 "later" without a session;
//   untitled, focused on p3: p3 a shell in "web", p4 "logs" a shell with a tracker; a second pane
//   tab holds p5, a shell in "lib";
//   "docs": a browser only.
class PromptTargetChanges : public test::AppModelTest {
public:
    PromptTargetChanges() {
        for (const char* name : {"app", "web", "lib"})
            std::filesystem::create_directories(folder(name));
        for (Uuid& pane : p)
            pane = Uuid::random();
        addSession(p[0], folder("app"));
        addSession(p[1], folder("app"));
        addTracker(p[1]).commandSubmitted("codex");
        addSession(p[3], folder("web"));
        addTracker(p[3]);
        addSession(p[4], folder("app"));
        addTracker(p[4]);
        addSession(p[5], folder("lib"));
        auto api = test::workspaceOf({test::paneTabOf({{p[0], PaneKind::terminal, std::nullopt},
                                                       {p[1], PaneKind::terminal, "build"},
                                                       {p[2], PaneKind::terminal, "later"}})});
        api->setCustomTitle("api");
        model->addWorkspace(std::move(api));
        auto untitled = test::workspaceOf({test::paneTabOf({{p[3], PaneKind::terminal, std::nullopt},
                                                            {p[4], PaneKind::terminal, "logs"}}),
                                           test::paneTabOf({{p[5], PaneKind::terminal, std::nullopt}})});
        untitled->setFocusedPaneID(p[3]);
        model->addWorkspace(std::move(untitled));
        auto docs = test::workspaceOf({test::paneTabOf({{Uuid::random(), PaneKind::browser, std::nullopt}})});
        docs->setCustomTitle("docs");
        model->addWorkspace(std::move(docs));
        model->setActiveTabIndex(0);
    }

    std::string folder(const std::string& name) const { return (m_dir.path() / name).string(); }
    WorkspaceTab& workspace(std::size_t index) const { return *model->tabs()[index]; }
    TerminalSession& session(std::size_t pane) const { return *model->terminalSessions().find(p[pane]); }
    CLIAgentSessionTracker& tracker(std::size_t pane) const { return *model->agentTrackers().find(p[pane]); }

    // Each target as its label, "+" before an agent's; each group as its title and its panes'
    // titles, "*" after the active one's.
    std::vector<std::string> targets() const {
        std::vector<std::string> shown;
        for (const PromptTarget& target : model->terminalPromptTargets())
            shown.push_back((target.isAgent ? "+" : "") + target.label);
        return shown;
    }
    std::vector<std::string> groups() const {
        std::vector<std::string> shown;
        for (const PromptTargetGroup& group : model->promptTargetGroups()) {
            std::string line = group.title + (group.isActiveWorkspace ? "*" : "") + ":";
            for (const PromptTargetChoice& choice : group.targets)
                line += " " + std::string(choice.agent ? "+" : "") + choice.paneTitle;
            shown.push_back(line);
        }
        return shown;
    }

    std::array<Uuid, 6> p;

private:
    test::TempDir m_dir{"kelvra-prompt-changes"};
};

struct TargetChangeRow {
    std::string name;
    std::function<void(PromptTargetChanges&)> change;
    std::vector<std::string> targets;
    std::vector<std::string> groups;
};

void PrintTo(const TargetChangeRow& row, std::ostream* out) {
    *out << row.name;
}

class PromptTargetChange : public PromptTargetChanges, public testing::WithParamInterface<TargetChangeRow> {};

TEST_P(PromptTargetChange, IsSeenByTheNextReading) {
    const TargetChangeRow& row = GetParam();
    ASSERT_EQ(targets(), (std::vector<std::string>{"+api · build", "api · app", "web · web", "web · logs",
                                                   "web · lib"}));
    ASSERT_EQ(groups(), (std::vector<std::string>{"api*: app +build", "web: web logs lib"}));
    row.change(*this);
    EXPECT_EQ(targets(), row.targets);
    EXPECT_EQ(groups(), row.groups);
}

INSTANTIATE_TEST_SUITE_P(
    AppModel, PromptTargetChange,
    testing::Values(
        TargetChangeRow{"WorkspaceRenamed", [](auto& t) { t.workspace(0).setCustomTitle("core"); },
                        {"+core · build", "core · app", "web · web", "web · logs", "web · lib"},
                        {"core*: app +build", "web: web logs lib"}},
        TargetChangeRow{"PaneRenamed", [](auto& t) { t.model->renamePane(t.p[0], "shell"); },
                        {"+api · build", "api · shell", "web · web", "web · logs", "web · lib"},
                        {"api*: shell +build", "web: web logs lib"}},
        TargetChangeRow{"FocusMovedInAnUntitledWorkspace", [](auto& t) { t.workspace(1).setFocusedPaneID(t.p[4]); },
                        {"+api · build", "api · app", "logs · web", "logs · logs", "logs · lib"},
                        {"api*: app +build", "logs: web logs lib"}},
        TargetChangeRow{"OtherPaneTabShown", [](auto& t) { t.workspace(1).setActivePaneTabIndex(1); },
                        {"+api · build", "api · app", "lib · web", "lib · logs", "lib · lib"},
                        {"api*: app +build", "lib: web logs lib"}},
        TargetChangeRow{"PanesSwapped",
                        [](auto& t) { t.workspace(1).setPaneTree(t.workspace(1).paneTree().swapping(t.p[3], t.p[4])); },
                        {"+api · build", "api · app", "web · logs", "web · web", "web · lib"},
                        {"api*: app +build", "web: logs web lib"}},
        TargetChangeRow{"ProgramSetsItsTitle", [](auto& t) { t.session(3).consume(std::string_view("\x1b]2;vim\x07")); },
                        {"+api · build", "api · app", "vim · vim", "vim · logs", "vim · lib"},
                        {"api*: app +build", "vim: vim logs lib"}},
        TargetChangeRow{"ShellChangesDirectory",
                        [](auto& t) { t.session(0).consume("\x1b]7;file://localhost" + t.folder("lib") + "\x07"); },
                        {"+api · build", "api · lib", "web · web", "web · logs", "web · lib"},
                        {"api*: lib +build", "web: web logs lib"}},
        TargetChangeRow{"AgentDetected", [](auto& t) { t.tracker(4).commandSubmitted("codex"); },
                        {"+api · build", "+web · logs", "api · app", "web · web", "web · lib"},
                        {"api*: app +build", "web: web +logs lib"}},
        TargetChangeRow{"AgentAsked",
                        [](auto& t) {
                            t.tracker(3).commandSubmitted("codex");
                            EXPECT_EQ(t.targets()[1], "+Codex · Codex");
                            t.tracker(3).commandSubmitted("fix the parser");
                        },
                        {"+api · build", "+fix the parser · fix the parser", "api · app",
                         "fix the parser · logs", "fix the parser · lib"},
                        {"api*: app +build", "fix the parser: +fix the parser logs lib"}},
        TargetChangeRow{"SessionStarted", [](auto& t) { t.addSession(t.p[2], t.folder("web")); },
                        {"+api · build", "api · app", "api · later", "web · web", "web · logs", "web · lib"},
                        {"api*: app +build later", "web: web logs lib"}},
        TargetChangeRow{"SessionReplacedThenTitled",
                        [](auto& t) {
                            t.addSession(t.p[0], t.folder("web"));
                            EXPECT_EQ(t.targets()[1], "api · web");
                            t.session(0).consume(std::string_view("\x1b]2;top\x07"));
                        },
                        {"+api · build", "api · top", "web · web", "web · logs", "web · lib"},
                        {"api*: top +build", "web: web logs lib"}},
        TargetChangeRow{"PaneClosed", [](auto& t) { t.model->closePane(t.p[1]); },
                        {"api · app", "web · web", "web · logs", "web · lib"},
                        {"api*: app", "web: web logs lib"}},
        TargetChangeRow{"WorkspaceClosed", [](auto& t) { t.model->closeTab(1); },
                        {"+api · build", "api · app"},
                        {"api*: app +build"}},
        TargetChangeRow{"WorkspaceAdded",
                        [](auto& t) {
                            const Uuid pane = Uuid::random();
                            t.addSession(pane, t.folder("lib"));
                            t.model->addWorkspace(test::workspaceOf({test::paneTabOf({{pane, PaneKind::terminal, std::nullopt}})}));
                        },
                        {"+api · build", "api · app", "web · web", "web · logs", "web · lib", "lib · lib"},
                        {"api*: app +build", "web: web logs lib", "lib: lib"}},
        TargetChangeRow{"OtherWorkspaceShown", [](auto& t) { t.model->setActiveTabIndex(1); },
                        {"+api · build", "api · app", "web · web", "web · logs", "web · lib"},
                        {"api: app +build", "web*: web logs lib"}}),
    [](const auto& row) { return test::rowName(row); });

TEST_F(PaneKindsTest, BeamsExpireOneAndAHalfSecondsAfterEachFiringIndependently) {
    const auto panes = addWorkspace("at", 0, "beams");
    const auto ids = [&] {
        std::vector<Uuid> live;
        for (const AssignmentBeam& beam : model->assignmentBeams())
            live.push_back(beam.paneID);
        return live;
    };

    model->fireAssignmentBeam(panes[0]);
    scheduler->advance(1000ms);
    model->fireAssignmentBeam(panes[0]);
    model->fireAssignmentBeam(panes[1]);
    ASSERT_EQ(model->assignmentBeams().size(), 3u);
    EXPECT_EQ(model->assignmentBeams()[0].color, CLIAgent(CLIAgent::codex).chartColor(model->theme()));
    EXPECT_EQ(model->assignmentBeams()[2].color, model->theme().accent);
    EXPECT_NE(model->assignmentBeams()[0].id, model->assignmentBeams()[1].id);

    scheduler->advance(349ms);
    EXPECT_EQ(model->assignmentBeams().size(), 3u);
    scheduler->advance(1ms);
    EXPECT_EQ(ids(), (std::vector<Uuid>{panes[0], panes[1]}));
    scheduler->advance(1000ms);
    EXPECT_TRUE(model->assignmentBeams().empty());
}

} // namespace
} // namespace kelvra
