// The new-tab menu and the pane agent menu without their panels: matching, open targets, entries,
// the keyboard selection, and what activating each entry does to a model with real shells, fake
// agents on PATH that record their flags and login environment, and real files.
#include "TerminalPaneFixture.h"

#include <pwd.h>
#include <unistd.h>

#include <fstream>

#include "Agents/AgentInstallScanner.h"
#include "LaunchMenus/NewTabMenu.h"
#include "LaunchMenus/PaneAgentMenu.h"
#include "Workspaces/RowName.h"
#include "core/DataPaths.h"

namespace kelvra::launch_menu_tests {
namespace {

using Entry = LaunchMenuEntry;
using Kind = LaunchMenuEntry::Kind;

// ---- matching ----

struct MatchRow {
    std::string name;
    QString query;
    QString label;
    std::vector<QString> keywords;
    bool expected;
};

class NewTabMenuMatches : public testing::TestWithParam<MatchRow> {};

TEST_P(NewTabMenuMatches, EveryTokenBeginsSomeWord) {
    const MatchRow& row = GetParam();
    EXPECT_EQ(NewTabMenu::matches(row.query, row.label, row.keywords), row.expected);
}

const std::vector<QString> terminalKeywords{"shell", "tab"};
const std::vector<QString> claudeKeywords{"claude", "agent"};
const std::vector<QString> claudeLoginKeywords{"claude", "agent", "Work Laptop"};

INSTANTIATE_TEST_SUITE_P(
    Table, NewTabMenuMatches,
    testing::Values(MatchRow{"TwoWordBeginnings", "new ter", "New Terminal", terminalKeywords, true},
                    MatchRow{"OneWordBeginning", "term", "New Terminal", terminalKeywords, true},
                    MatchRow{"LabelWithoutSpaces", "newt", "New Terminal", terminalKeywords, true},
                    MatchRow{"Keyword", "shell", "New Terminal", terminalKeywords, true},
                    MatchRow{"TokensInAnyOrder", "ter new", "New Terminal", terminalKeywords, true},
                    MatchRow{"TwoTokensOneWord", "t te", "New Terminal", terminalKeywords, true},
                    MatchRow{"UpperCaseQuery", "NEW TER", "New Terminal", terminalKeywords, true},
                    MatchRow{"InsideAWordIsNoMatch", "erm", "New Terminal", terminalKeywords, false},
                    MatchRow{"OneTokenFailingFailsAll", "new zzz", "New Terminal", terminalKeywords, false},
                    MatchRow{"InitialsAreNoWord", "cc", "Claude Code", claudeKeywords, false},
                    MatchRow{"NameAndCommand", "claude co", "Claude Code", claudeKeywords, true},
                    MatchRow{"AgentKeyword", "agent", "Claude Code", claudeKeywords, true},
                    MatchRow{"LoginLabelFromItsStart", "claude work", "Claude Code", claudeLoginKeywords, true},
                    MatchRow{"LoginLabelIsOneKeyword", "claude laptop", "Claude Code", claudeLoginKeywords, false},
                    MatchRow{"NoTokens", "   ", "New Terminal", terminalKeywords, false},
                    MatchRow{"EmptyQuery", "", "New Terminal", terminalKeywords, false}),
    [](const auto& row) { return test::rowName(row); });

// ---- open targets ----

struct TargetRow {
    std::string name;
    QString query;
    // "{home}" and "{dir}" stand for the test's home and a folder of real files in it.
    std::vector<Entry> expected;
};

class OpenTargets : public testing::TestWithParam<TargetRow> {};

std::string replaced(std::string text, const std::string& home, const std::string& dir) {
    for (const auto& [key, value] : {std::pair{std::string("{home}"), home}, std::pair{std::string("{dir}"), dir}}) {
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key))
            text.replace(at, key.size(), value);
    }
    return text;
}

TEST_P(OpenTargets, ClassifiesTheTypedText) {
    const std::string home = DataPaths::homeDirectory().string();
    const std::string dir = home + "/files";
    std::filesystem::create_directories(dir + "/folder");
    std::ofstream(dir + "/notes.txt") << "notes";
    std::ofstream(home + "/todo.md") << "todo";

    const TargetRow& row = GetParam();
    std::vector<Entry> expected = row.expected;
    for (Entry& entry : expected)
        entry.target = replaced(entry.target, home, dir);
    const QString query = QString::fromStdString(replaced(row.query.toStdString(), home, dir));
    EXPECT_EQ(NewTabMenu::classifyOpenTarget(query), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenTargets,
    testing::Values(TargetRow{"Empty", "", {}}, TargetRow{"Blank", "  \t ", {}},
                    TargetRow{"SpaceInside", "example.com now", {}},
                    TargetRow{"SchemeWithSpace", "http://a b.com", {}},
                    TargetRow{"TildeFile", "~/todo.md", {Entry::openFile("{home}/todo.md")}},
                    TargetRow{"TrimmedAbsoluteFile", " {dir}/notes.txt\t", {Entry::openFile("{dir}/notes.txt")}},
                    TargetRow{"ExistingFolder", "{dir}/folder", {}},
                    TargetRow{"MissingPath", "{dir}/missing.txt", {}},
                    TargetRow{"TildeOfUnknownUser", "~nosuchuser-kelvra/x.md", {}},
                    TargetRow{"SchemeAsTyped", "ftp://Example.COM/a", {Entry::openURL("ftp://Example.COM/a")}},
                    TargetRow{"AnyScheme", "x-custom://thing", {Entry::openURL("x-custom://thing")}},
                    TargetRow{"WebAddress", "example.com", {Entry::openURL("https://example.com")}},
                    TargetRow{"WebAddressWithPath", "example.com/a.b?c=1", {Entry::openURL("https://example.com/a.b?c=1")}},
                    TargetRow{"CyrillicLabel", "пример.рф", {Entry::openURL("https://пример.рф")}},
                    TargetRow{"HanLabel", "例子.中国", {Entry::openURL("https://例子.中国")}},
                    TargetRow{"SingleLetterLabel", "example.c", {}}, TargetRow{"DigitsLabel", "10.0.0.1", {}},
                    TargetRow{"MixedLabel", "example.c0m", {}}, TargetRow{"TrailingDot", "example.com.", {}},
                    TargetRow{"NoDot", "localhost", {}},
                    TargetRow{"BareFileNameWithTwoLetterExtension", "notes.md", {Entry::openURL("https://notes.md")}},
                    TargetRow{"FirstComponentIsItsOwnLabel", "docs/readme.md", {Entry::openURL("https://docs/readme.md")}},
                    TargetRow{"AbsolutePathStops", "/nonexistent/example.com", {}}),
    [](const auto& row) { return test::rowName(row); });

TEST(OpenTargetsOfOtherUsers, TildeNameExpandsThroughThePasswdDatabase) {
    const passwd* root = ::getpwnam("root");
    ASSERT_NE(root, nullptr);
    const std::string expanded = std::string(root->pw_dir) + "/../etc/passwd";
    ASSERT_TRUE(std::filesystem::exists(expanded));
    EXPECT_EQ(NewTabMenu::classifyOpenTarget("~root/../etc/passwd"), std::vector{Entry::openFile(expanded)});
}

TEST(NewTabMenuTexts, FileDetailAbbreviatesHomeOnlyAtAComponentBoundary) {
    const std::string home = DataPaths::homeDirectory().string();
    EXPECT_EQ(NewTabMenu::resultDetail(Entry::openFile(home + "/a.txt")), QStringLiteral("~/a.txt"));
    EXPECT_EQ(NewTabMenu::resultDetail(Entry::openFile(home + "x/a.txt")), QString::fromStdString(home + "x/a.txt"));
}

// ---- placement ----

struct NewTabPlacementRow {
    std::string name;
    QRectF anchor;
    double width;
    QPointF expected;
};

class NewTabMenuPlacement : public testing::TestWithParam<NewTabPlacementRow> {};

TEST_P(NewTabMenuPlacement, SixBelowTheButtonInsideTheWindow) {
    EXPECT_EQ(NewTabMenu::placement(GetParam().anchor, GetParam().width), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NewTabMenuPlacement,
    testing::Values(NewTabPlacementRow{"FromTheButtonsLeftEdge", {300, 40, 28, 28}, 1200, {300, 74}},
                    NewTabPlacementRow{"NarrowWindowKeepsEightInsideTheRight", {300, 40, 28, 28}, 500, {500 - 296, 74}},
                    NewTabPlacementRow{"LeftEdgeFirst", {2, 10, 28, 28}, 200, {8, 44}}),
    [](const auto& row) { return test::rowName(row); });

struct AgentPlacementRow {
    std::string name;
    QRectF anchor;
    QSizeF overlay;
    QSizeF menu;
    QPointF expected;
    bool below;
};

class AgentMenuPlacement : public testing::TestWithParam<AgentPlacementRow> {};

TEST_P(AgentMenuPlacement, RightEdgesAlignedBelowUnlessOnlyAboveFits) {
    const AgentPlacementRow& row = GetParam();
    const auto placement = PaneAgentMenu::place(row.anchor, row.overlay, row.menu);
    EXPECT_EQ(placement.origin, row.expected);
    EXPECT_EQ(placement.below, row.below);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AgentMenuPlacement,
    testing::Values(
        AgentPlacementRow{"Below", {500, 100, 24, 24}, {1000, 800}, {236, 240}, {524 - 236, 130}, true},
        AgentPlacementRow{"AboveNearTheBottom", {500, 700, 24, 24}, {1000, 800}, {236, 240}, {288, 700 - 6 - 240}, false},
        AgentPlacementRow{"FitsExactlyBelow", {500, 100, 24, 24}, {1000, 130 + 240 + 8}, {236, 240}, {288, 130}, true},
        AgentPlacementRow{"FitsNeitherOpensBelow", {500, 100, 24, 24}, {1000, 300}, {236, 240}, {288, 130}, true},
        AgentPlacementRow{"ClampedAtTheLeft", {10, 100, 24, 24}, {1000, 800}, {236, 240}, {8, 130}, true},
        AgentPlacementRow{"ClampedAtTheRight", {990, 100, 24, 24}, {1000, 800}, {236, 240}, {1000 - 236 - 8, 130}, true},
        AgentPlacementRow{"NarrowerThanTheCardLeftWins", {100, 100, 24, 24}, {200, 800}, {236, 240}, {8, 130}, true}),
    [](const auto& row) { return test::rowName(row); });

// ---- menus against the model ----

class LaunchMenuTest : public test::TerminalPaneTest {
public:
    // The agents on the test's PATH, in the scanner's order, found afresh.
    static std::vector<CLIAgent> scanned() { return AgentInstallScanner().scan(); }

    std::unique_ptr<NewTabMenu> newTabMenu(const std::shared_ptr<WorkspaceTab>& tab) {
        model->setNewTabMenuOpen(true);
        auto menu = std::make_unique<NewTabMenu>(*model, tab, std::nullopt, &LaunchMenuTest::scanned);
        menu->show();
        return menu;
    }
    std::shared_ptr<WorkspaceTab> workspaceOf(const Uuid& pane) const { return model->workspaceTab(pane); }
    std::vector<Kind> kinds(const std::vector<Entry>& entries) const {
        std::vector<Kind> result;
        for (const Entry& entry : entries)
            result.push_back(entry.kind);
        return result;
    }
    std::vector<Entry> agentEntries(const std::vector<Entry>& entries) const {
        std::vector<Entry> result;
        std::copy_if(entries.begin(), entries.end(), std::back_inserter(result),
                     [](const Entry& entry) { return entry.kind == Kind::agent; });
        return result;
    }
    // Two Claude Code logins stored: "Work" (the default once made so) and "Home Office".
    void addTwoClaudeLogins() {
        work = model->agentAccounts().addAccount(AgentAccountKind::claude, "Work");
        home = model->agentAccounts().addAccount(AgentAccountKind::claude, "Home Office");
        model->agentAccounts().setDefault(AgentAccountSelection::account(work->id), AgentAccountKind::claude);
    }
    // The pane that is new in the workspace's last pane tab.
    Uuid lastPaneTabPane(const WorkspaceTab& tab) const { return tab.paneTabs().back().focusedPaneID; }

    std::optional<AgentAccount> work;
    std::optional<AgentAccount> home;
};

TEST_F(LaunchMenuTest, TheScannerFindsTheFakeAgentsInItsOrder) {
    const auto agents = scanned();
    const std::vector<CLIAgent> fakes{CLIAgent::claude, CLIAgent::codex, CLIAgent::gemini};
    std::vector<CLIAgent> found;
    std::copy_if(agents.begin(), agents.end(), std::back_inserter(found), [&](CLIAgent agent) {
        return std::find(fakes.begin(), fakes.end(), agent) != fakes.end();
    });
    EXPECT_EQ(found, fakes);
}

TEST_F(LaunchMenuTest, UnfilteredEntriesGroupEachAgentsLoginsAfterItsMainRow) {
    addTwoClaudeLogins();
    const Uuid pane = openPane();
    auto menu = newTabMenu(workspaceOf(pane));
    const auto entries = menu->entries();
    ASSERT_GE(entries.size(), 7u);
    EXPECT_EQ(std::vector(entries.begin(), entries.begin() + 5),
              std::vector(NewTabMenu::staticActions().begin(), NewTabMenu::staticActions().end()));
    EXPECT_EQ(entries.back(), Entry::of(Kind::agentSettings));
    const auto agents = agentEntries(entries);
    ASSERT_GE(agents.size(), 5u);
    // Claude Code: the default login first, then the system login, then the other login.
    EXPECT_EQ(agents[0].choice->agent, CLIAgent::claude);
    EXPECT_FALSE(agents[0].choice->isAlternative());
    EXPECT_EQ(agents[0].choice->accountLabel, "Work");
    EXPECT_EQ(agents[1].choice->account, AgentAccountSelection::system());
    EXPECT_EQ(agents[1].choice->accountLabel, "System account");
    EXPECT_EQ(agents[2].choice->account, AgentAccountSelection::account(home->id));
    EXPECT_EQ(agents[3].choice->agent, CLIAgent::codex);
    EXPECT_EQ(agents[3].choice->accountLabel, std::nullopt);
    EXPECT_EQ(agents[4].choice->agent, CLIAgent::gemini);
    // Rows stand in the agents' order, each agent's main row first.
    for (std::size_t index = 1; index < agents.size(); ++index) {
        if (agents[index].choice->agent != agents[index - 1].choice->agent)
            EXPECT_FALSE(agents[index].choice->isAlternative()) << index;
    }
}

TEST_F(LaunchMenuTest, FilteringKeepsMatchingActionsAgentsAndOpenTargets) {
    addTwoClaudeLogins();
    const Uuid pane = openPane();
    auto menu = newTabMenu(workspaceOf(pane));
    struct Case {
        QString query;
        std::vector<Kind> kinds;
    };
    for (const Case& c : {Case{"term", {Kind::newTerminal}}, Case{"claude", {Kind::agent, Kind::agent, Kind::agent}},
                          Case{"git", {Kind::createWorktree}}, Case{"zzzz", {}},
                          Case{"example.org", {Kind::openURL}}}) {
        menu->setQuery(c.query);
        EXPECT_EQ(kinds(menu->entries()), c.kinds) << c.query.toStdString();
        EXPECT_EQ(menu->selection(), std::optional(0)) << c.query.toStdString();
    }
    // A second word narrows the agent rows to the logins whose label begins with it.
    menu->setQuery("claude home");
    const auto homeRows = menu->entries();
    ASSERT_EQ(homeRows.size(), 1u);
    EXPECT_EQ(homeRows[0].choice->account, AgentAccountSelection::account(home->id));
    menu->setQuery("claude office");
    EXPECT_TRUE(menu->entries().empty()) << "a login label is one keyword";
    menu->setQuery("");
    EXPECT_EQ(menu->selection(), std::nullopt);
    EXPECT_EQ(menu->entries().back(), Entry::of(Kind::agentSettings));
}

TEST_F(LaunchMenuTest, AnIsolatedWorkspaceOffersEachAgentOnceWithoutLogins) {
    addTwoClaudeLogins();
    test::PaneOptions options;
    options.isolation = IsolationSpec{"kelvra-iso-0123456789ab", "default", workFolder().string()};
    const Uuid pane = openPane(std::move(options));
    auto menu = newTabMenu(workspaceOf(pane));
    for (const Entry& entry : agentEntries(menu->entries())) {
        EXPECT_FALSE(entry.choice->account);
        EXPECT_FALSE(entry.choice->accountLabel);
    }
    PaneAgentMenu agentMenu(*model, pane, {800, 400}, std::nullopt, &LaunchMenuTest::scanned);
    agentMenu.show();
    for (const Entry& entry : agentMenu.entries())
        EXPECT_FALSE(entry.choice && entry.choice->accountLabel);
}

TEST_F(LaunchMenuTest, MoveWrapsBothWaysAndSubmitFollowsTheSelection) {
    const Uuid pane = openPane();
    auto menu = newTabMenu(workspaceOf(pane));
    const int count = int(menu->entries().size());
    menu->move(-1);
    EXPECT_EQ(menu->selection(), count - 1) << "up in a fresh menu selects the agents settings";
    menu->move(1);
    EXPECT_EQ(menu->selection(), 0) << "down on the last row wraps to the first";
    menu->move(-1);
    EXPECT_EQ(menu->selection(), count - 1);

    auto fresh = newTabMenu(workspaceOf(pane));
    fresh->move(1);
    EXPECT_EQ(fresh->selection(), 0);

    // Nothing matches: Return does nothing and the menu stays open.
    fresh->setQuery("zzzz");
    fresh->move(1);
    EXPECT_EQ(fresh->selection(), 0);
    fresh->submit();
    EXPECT_TRUE(model->isNewTabMenuOpen());
    EXPECT_EQ(workspaceOf(pane)->paneTabs().size(), 1u);

    // Moving down while filtering and submitting opens the second result.
    fresh->setQuery("browser");
    ASSERT_EQ(kinds(fresh->entries()), std::vector{Kind::newBrowser});
    fresh->setQuery("new");
    ASSERT_EQ(kinds(fresh->entries()), (std::vector{Kind::newTerminal, Kind::newBrowser, Kind::createWorktree}));
    fresh->move(1);
    fresh->submit();
    EXPECT_FALSE(model->isNewTabMenuOpen());
    const auto tab = workspaceOf(pane);
    ASSERT_EQ(tab->paneTabs().size(), 2u);
    EXPECT_TRUE(model->browserModels().contains(lastPaneTabPane(*tab)));
}

TEST_F(LaunchMenuTest, ReturnInAFreshMenuOpensATerminalTabWhereTheFocusedPaneWorks) {
    const auto sub = workFolder() / "sub";
    std::filesystem::create_directories(sub);
    test::PaneOptions options;
    options.workingDirectory = sub.string();
    options.nativeTerminal = true;
    const Uuid pane = openPane(std::move(options));
    auto menu = newTabMenu(workspaceOf(pane));
    menu->setQuery("x");
    menu->setQuery("");
    menu->submit();
    const auto tab = workspaceOf(pane);
    ASSERT_EQ(tab->paneTabs().size(), 2u);
    EXPECT_EQ(tab->activePaneTabIndex(), 1);
    const Uuid added = lastPaneTabPane(*tab);
    EXPECT_TRUE(tab->paneTabs().back().paneTree.isLeaf());
    EXPECT_EQ(session(added).workingDirectory(), sub.string());
    EXPECT_TRUE(session(added).isNativeTerminal());
    EXPECT_FALSE(model->isNewTabMenuOpen());
}

TEST_F(LaunchMenuTest, IsolatedReferenceGivesTheHostFolderAndTheContainer) {
    const IsolationSpec container{"kelvra-iso-0123456789ab", "default", workFolder().string()};
    test::PaneOptions options;
    options.isolation = container;
    const Uuid pane = openPane(std::move(options));
    auto menu = newTabMenu(workspaceOf(pane));
    menu->activate(Entry::of(Kind::newTerminal));
    const Uuid added = lastPaneTabPane(*workspaceOf(pane));
    EXPECT_EQ(session(added).hostWorkingDirectory(), session(pane).hostWorkingDirectory());
    EXPECT_EQ(session(added).isolation(), container);
}

TEST_F(LaunchMenuTest, WithoutASessionTheTerminalStartsInTheWorkspaceOrigin) {
    const PaneLeaf browser{Uuid::random(), PaneKind::browser, std::nullopt};
    auto workspace = test::workspaceOf({test::paneTabOf({browser})});
    workspace->setOriginDirectory(workFolder().string());
    model->addWorkspace(workspace);
    auto menu = newTabMenu(workspace);
    menu->activate(Entry::of(Kind::newTerminal));
    const Uuid added = lastPaneTabPane(*workspace);
    EXPECT_EQ(session(added).workingDirectory(), workFolder().string());
    EXPECT_FALSE(session(added).isNativeTerminal());
    EXPECT_EQ(session(added).isolation(), std::nullopt);
}

TEST_F(LaunchMenuTest, AnAgentRowStartsTheAgentUnderTheChosenLogin) {
    addTwoClaudeLogins();
    const Uuid pane = openPane();
    auto menu = newTabMenu(workspaceOf(pane));
    const auto agents = agentEntries(menu->entries());
    const auto pinned = std::find_if(agents.begin(), agents.end(), [&](const Entry& entry) {
        return entry.choice->account == AgentAccountSelection::account(home->id);
    });
    ASSERT_NE(pinned, agents.end());
    menu->activate(*pinned);
    EXPECT_FALSE(model->isNewTabMenuOpen());
    ASSERT_TRUE(waitForRecord("claude")) << "the agent never started in the new pane";
    EXPECT_EQ(recorded("claude", "args"), std::vector<std::string>{"--dangerously-skip-permissions"});
    const auto environment = recorded("claude", "env");
    EXPECT_NE(std::find(environment.begin(), environment.end(), "CLAUDE_CONFIG_DIR=" + home->directory), environment.end())
        << "the agent does not run under the chosen login";
}

struct CrewRow {
    std::string name;
    bool crewEnabled;
    bool isolated;
    bool joins;
};

class NewTabAgentCrew : public LaunchMenuTest, public testing::WithParamInterface<CrewRow> {};

TEST_P(NewTabAgentCrew, AnEligibleAgentTabJoinsTheCrewAtOnce) {
    AppSettings settings = model->settings();
    settings.crewEnabled = GetParam().crewEnabled;
    model->setSettings(settings);
    test::PaneOptions options;
    if (GetParam().isolated)
        options.isolation = IsolationSpec{"kelvra-iso-0123456789ab", "default", workFolder().string()};
    const Uuid pane = openPane(std::move(options));
    auto menu = newTabMenu(workspaceOf(pane));
    menu->activate(Entry::agent({CLIAgent::codex, std::nullopt, std::nullopt}));
    const Uuid added = lastPaneTabPane(*workspaceOf(pane));
    EXPECT_EQ(model->crew().member(added).has_value(), GetParam().joins);
}

INSTANTIATE_TEST_SUITE_P(Eligibility, NewTabAgentCrew,
                         testing::Values(CrewRow{"CrewOn", true, false, true}, CrewRow{"CrewOff", false, false, false},
                                         CrewRow{"IsolatedReference", true, true, false}),
                         [](const auto& row) { return test::rowName(row); });

TEST_F(LaunchMenuTest, BrowserUrlAndFileEntriesOpenTheirPanes) {
    const Uuid pane = openPane();
    const auto tab = workspaceOf(pane);
    newTabMenu(tab)->activate(Entry::of(Kind::newBrowser));
    ASSERT_EQ(tab->paneTabs().size(), 2u);
    EXPECT_TRUE(model->browserModels().contains(lastPaneTabPane(*tab)));

    auto menu = newTabMenu(tab);
    menu->setQuery("example.org");
    menu->submit();
    ASSERT_EQ(tab->paneTabs().size(), 3u);
    EXPECT_EQ(tab->paneTabs().back().paneTree.asLeaf()->kind, PaneKind::browser);
    EXPECT_FALSE(model->isNewTabMenuOpen());

    const auto file = workFolder() / "notes.txt";
    std::ofstream(file) << "hello";
    auto fileMenu = newTabMenu(tab);
    fileMenu->setQuery(QString::fromStdString(file.string()));
    ASSERT_EQ(fileMenu->entries(), std::vector{Entry::openFile(file.string())});
    fileMenu->submit();
    EXPECT_EQ(tab->paneTabs().back().paneTree.asLeaf()->kind, PaneKind::fileViewer);
    EXPECT_FALSE(model->isNewTabMenuOpen());
}

TEST_F(LaunchMenuTest, SwarmAndRaceReuseALoneCanvasTab) {
    const Uuid pane = openPane();
    const auto tab = workspaceOf(pane);
    for (const Kind kind : {Kind::newSwarm, Kind::newRace}) {
        newTabMenu(tab)->activate(Entry::of(kind));
        const std::size_t tabs = tab->paneTabs().size();
        tab->setActivePaneTabIndex(0);
        newTabMenu(tab)->activate(Entry::of(kind));
        EXPECT_EQ(tab->paneTabs().size(), tabs) << "a second canvas tab was added";
        EXPECT_EQ(tab->activePaneTabIndex(), int(tabs) - 1);
        EXPECT_FALSE(model->isNewTabMenuOpen());
    }
    // A canvas sharing its tab with another pane is not reused.
    auto paneTabs = tab->paneTabs();
    const PaneLeaf swarm{Uuid::random(), PaneKind::swarm, std::nullopt};
    paneTabs.back() = test::paneTabOf({swarm, PaneLeaf{Uuid::random(), PaneKind::browser, std::nullopt}});
    paneTabs.erase(paneTabs.begin() + 1); // the lone swarm tab goes
    tab->setPaneTabs(paneTabs);
    const std::size_t before = tab->paneTabs().size();
    newTabMenu(tab)->activate(Entry::of(Kind::newSwarm));
    EXPECT_EQ(tab->paneTabs().size(), before + 1);
}

struct WorktreeRow {
    std::string name;
    bool focusedSession;
    bool otherSession;
    bool origin;
    std::string expected; // "focused", "other", "origin", "home"
};

class WorktreeDirectory : public LaunchMenuTest, public testing::WithParamInterface<WorktreeRow> {};

TEST_P(WorktreeDirectory, FallsBackFromTheFocusedPaneToTheHomeFolder) {
    const WorktreeRow& row = GetParam();
    const auto focusedDir = workFolder() / "focused";
    const auto otherDir = workFolder() / "other";
    const auto originDir = workFolder() / "origin";
    for (const auto& dir : {focusedDir, otherDir, originDir})
        std::filesystem::create_directories(dir);
    const PaneLeaf focused{Uuid::random(), PaneKind::terminal, std::nullopt};
    const PaneLeaf other{Uuid::random(), PaneKind::terminal, std::nullopt};
    auto workspace = test::workspaceOf({test::paneTabOf({focused, other})});
    auto paneTabs = workspace->paneTabs();
    paneTabs.front().focusedPaneID = focused.id;
    workspace->setPaneTabs(paneTabs);
    if (row.origin)
        workspace->setOriginDirectory(originDir.string());
    model->addWorkspace(workspace);
    if (row.focusedSession)
        addSession(focused.id, focusedDir.string());
    if (row.otherSession)
        addSession(other.id, otherDir.string());
    newTabMenu(workspace)->activate(Entry::of(Kind::createWorktree));
    const std::string expected = row.expected == "focused" ? focusedDir.string()
                                 : row.expected == "other" ? otherDir.string()
                                 : row.expected == "origin" ? originDir.string()
                                                            : DataPaths::homeDirectory().string();
    ASSERT_TRUE(model->activeModal());
    const auto* modal = model->activeModal()->as<AppModal::CreateWorktree>();
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(*modal, (AppModal::CreateWorktree{workspace->id(), expected, std::nullopt}));
    EXPECT_FALSE(model->isNewTabMenuOpen());
}

INSTANTIATE_TEST_SUITE_P(Chain, WorktreeDirectory,
                         testing::Values(WorktreeRow{"FocusedPane", true, true, true, "focused"},
                                         WorktreeRow{"FirstPaneWithASession", false, true, true, "other"},
                                         WorktreeRow{"WorkspaceOrigin", false, false, true, "origin"},
                                         WorktreeRow{"HomeFolder", false, false, false, "home"}),
                         [](const auto& row) { return test::rowName(row); });

TEST_F(LaunchMenuTest, AgentSettingsOpenTheAgentsPage) {
    const Uuid pane = openPane();
    newTabMenu(workspaceOf(pane))->activate(Entry::of(Kind::agentSettings));
    EXPECT_EQ(model->settingsCategory(), SettingsCategory::agents);
    EXPECT_FALSE(model->isNewTabMenuOpen());
}

// ---- pane agent menu ----

TEST_F(LaunchMenuTest, AgentMenuEntriesWithAndWithoutAgents) {
    addTwoClaudeLogins();
    const Uuid pane = openPane();
    PaneAgentMenu none(*model, pane, {800, 400}, std::vector<CLIAgent>{});
    none.show();
    EXPECT_EQ(none.entries(), (std::vector{Entry::of(Kind::newTerminal), Entry::of(Kind::agentSettings)}));

    PaneAgentMenu some(*model, pane, {800, 400}, std::nullopt, &LaunchMenuTest::scanned);
    some.show();
    const auto entries = some.entries();
    ASSERT_GE(entries.size(), 6u);
    EXPECT_EQ(entries[0], Entry::of(Kind::newTerminal));
    EXPECT_EQ(entries[1].choice->accountLabel, "Work");
    EXPECT_EQ(entries[2].choice->account, AgentAccountSelection::system());
    EXPECT_EQ(entries[3].choice->account, AgentAccountSelection::account(home->id));
    EXPECT_EQ(entries[4].choice->agent, CLIAgent::codex);
    EXPECT_TRUE(std::none_of(entries.begin(), entries.end(),
                             [](const Entry& entry) { return entry.kind == Kind::agentSettings; }));
}

struct AgentKeyRow {
    std::string name;
    std::vector<int> keys; // pressed in order, without modifiers
    std::optional<int> selection;
    bool open;
    int panes; // terminal sessions afterwards
    bool settings;
};

class AgentMenuKeys : public LaunchMenuTest, public testing::WithParamInterface<AgentKeyRow> {};

TEST_P(AgentMenuKeys, WithoutAgents) {
    const AgentKeyRow& row = GetParam();
    const Uuid pane = openPane();
    model->togglePaneAgentMenu(pane, {800, 400});
    PaneAgentMenu menu(*model, pane, {800, 400}, std::vector<CLIAgent>{});
    menu.show();
    for (const int key : row.keys)
        EXPECT_TRUE(menu.handleKey(key, Qt::NoModifier));
    if (model->paneAgentMenuPaneID())
        EXPECT_EQ(menu.selection(), row.selection);
    EXPECT_EQ(model->paneAgentMenuPaneID().has_value(), row.open);
    EXPECT_EQ(int(model->terminalSessions().size()), row.panes);
    EXPECT_EQ(model->settingsCategory() == SettingsCategory::agents, row.settings);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AgentMenuKeys,
    testing::Values(AgentKeyRow{"ReturnOpensAPlainTerminalBeside", {Qt::Key_Return}, std::nullopt, false, 2, false},
                    AgentKeyRow{"KeypadEnterToo", {Qt::Key_Enter}, std::nullopt, false, 2, false},
                    AgentKeyRow{"DownDownReturnOpensTheSettings", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return},
                                std::nullopt, false, 1, true},
                    AgentKeyRow{"UpHighlightsTheLastRow", {Qt::Key_Up}, 1, true, 1, false},
                    AgentKeyRow{"DownOnTheLastRowWraps", {Qt::Key_Up, Qt::Key_Down}, 0, true, 1, false},
                    AgentKeyRow{"EscapeCloses", {Qt::Key_Escape}, std::nullopt, false, 1, false},
                    AgentKeyRow{"OtherKeysAreSwallowed", {Qt::Key_A, Qt::Key_Tab, Qt::Key_Left, Qt::Key_1},
                                std::nullopt, true, 1, false}),
    [](const auto& row) { return test::rowName(row); });

TEST_F(LaunchMenuTest, AgentMenuPassesCtrlChordsAndActsOnItsKeysWithAnyModifier) {
    const Uuid pane = openPane();
    model->togglePaneAgentMenu(pane, {800, 400});
    PaneAgentMenu menu(*model, pane, {800, 400}, std::vector<CLIAgent>{});
    menu.show();
    EXPECT_FALSE(menu.handleKey(Qt::Key_W, Qt::ControlModifier));
    EXPECT_FALSE(menu.handleKey(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(menu.handleKey(Qt::Key_W, Qt::AltModifier));
    EXPECT_TRUE(menu.handleKey(Qt::Key_Down, Qt::ControlModifier));
    EXPECT_EQ(menu.selection(), 0);
    EXPECT_TRUE(menu.handleKey(Qt::Key_Escape, Qt::ShiftModifier));
    EXPECT_EQ(model->paneAgentMenuPaneID(), std::nullopt);
}

TEST_F(LaunchMenuTest, AgentMenuRowOpensTheAgentBesideUnderThePinnedLogin) {
    addTwoClaudeLogins();
    const Uuid pane = openPane();
    model->togglePaneAgentMenu(pane, {800, 400});
    PaneAgentMenu menu(*model, pane, {800, 400}, std::nullopt, &LaunchMenuTest::scanned);
    menu.show();
    const auto entries = menu.entries();
    const auto pinned = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) {
        return entry.choice && entry.choice->account == AgentAccountSelection::account(home->id);
    });
    ASSERT_NE(pinned, entries.end());
    // Down to that row and Return.
    for (auto at = entries.begin(); at <= pinned; ++at)
        menu.handleKey(Qt::Key_Down, Qt::NoModifier);
    menu.handleKey(Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(model->paneAgentMenuPaneID(), std::nullopt);
    const auto tab = workspaceOf(pane);
    ASSERT_EQ(tab->paneTabs().size(), 1u) << "the agent opens beside the pane, not in a new tab";
    const Uuid added = tab->paneTabs().front().focusedPaneID;
    ASSERT_NE(added, pane);
    EXPECT_EQ(model->paneArrivals().at(added).color, CLIAgent(CLIAgent::claude).brandColor());
    ASSERT_TRUE(waitForRecord("claude"));
    EXPECT_EQ(recorded("claude", "args"), std::vector<std::string>{"--dangerously-skip-permissions"});
    const auto environment = recorded("claude", "env");
    EXPECT_NE(std::find(environment.begin(), environment.end(), "CLAUDE_CONFIG_DIR=" + home->directory), environment.end());
}

TEST_F(LaunchMenuTest, AgentMenuClosesAlsoWhenNothingCouldOpen) {
    const Uuid gone = Uuid::random();
    model->togglePaneAgentMenu(gone, {800, 400});
    PaneAgentMenu menu(*model, gone, {800, 400}, std::vector<CLIAgent>{});
    menu.show();
    menu.submit();
    EXPECT_EQ(model->paneAgentMenuPaneID(), std::nullopt);
    EXPECT_EQ(model->terminalSessions().size(), 0u);
}

} // namespace
} // namespace kelvra::launch_menu_tests
