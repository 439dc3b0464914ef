// The copilot's hands on the layout: describing panes, opening workspaces, launching agents into
// idle panes and adding panes, against real shells and stub agents that record how they ran.
#include "LayoutFileProbe.h"
#include "TerminalPaneFixture.h"

#include <algorithm>
#include <fstream>

#include "Terminal/PseudoTerminal.h"
#include "Workspaces/RowName.h"
#include "core/DataPaths.h"
#include "core/TextTrim.h"
#include "support/ProcessProbe.h"
#include "support/TestEnvironment.h"
#include "support/QtWait.h"

namespace kelvra {
namespace {

using Tools = AssistantWorkspaceTools;
using Type = PresetPaneType;

// Each run writes its folder and arguments ("run-<name>-<pid>.args") and its environment, then
// stays until its terminal goes.
constexpr const char* kStubAgent = R"(#!/bin/sh
[ -t 0 ] || exit 1
out="$KELVRA_TEST_RECORDS/run-$(basename "$0")-$$"
{ pwd; for argument in "$@"; do printf '%s\n' "$argument"; done; } > "$out.tmp"
env > "$out.env"
mv "$out.tmp" "$out.args"
exec sleep 600
)";

const std::vector<std::string> kCodexArguments{"-c", "tui.notification_condition=always", "-c",
                                               "tui.notification_method=osc9", "-c",
                                               "tui.terminal_title=[\"app-name\",\"run-state\"]"};

// One start of a stub agent.
struct AgentRun {
    std::string folder;
    std::vector<std::string> arguments;
};

// The shell is up and in front of its terminal, so it reads what is typed as a command line.
void waitUntilShellHoldsTerminal(const TerminalSession& session) {
    const PseudoTerminal& pty = session.pty();
    ASSERT_TRUE(test::waitUntil([&] { return pty.masterFD() >= 0 && ::tcgetpgrp(pty.masterFD()) == pty.childPID(); }));
}

bool sameFolder(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

class AssistantWorkspace : public test::TerminalPaneTest {
public:
    AssistantWorkspace() {
        for (const char* name : {"claude", "codex", "kimi", "ollama"}) {
            const auto script = stubs.write(name, kStubAgent);
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
        ::setenv("PATH", (stubs.path().string() + ":" + std::getenv("PATH")).c_str(), 1);
        // A native terminal's login shell sets PATH anew.
        ::setenv("KELVRA_TEST_STUBS", stubs.path().c_str(), 1);
        std::ofstream(profile()) << "PATH=\"$KELVRA_TEST_STUBS:$PATH\"\n";
        model->setCrewLaunchPlanner([this](const AppModel::CrewLaunchRequest& request) {
            crewRequests.push_back(request);
            return AppModel::TerminalPrelaunch{};
        });
    }

    ~AssistantWorkspace() override { std::filesystem::remove(profile()); }

    static std::filesystem::path profile() { return test::testHome() / ".bash_profile"; }

    // The runs of a stub agent so far, in no particular order.
    std::vector<AgentRun> runs(const std::string& name) const {
        std::vector<AgentRun> found;
        const std::string prefix = "run-" + name + "-";
        for (const auto& entry : std::filesystem::directory_iterator(recordDirectory())) {
            const std::string file = entry.path().filename().string();
            if (!file.starts_with(prefix) || entry.path().extension() != ".args")
                continue;
            std::ifstream in(entry.path());
            AgentRun run;
            std::getline(in, run.folder);
            for (std::string line; std::getline(in, line);)
                run.arguments.push_back(line);
            found.push_back(std::move(run));
        }
        return found;
    }
    bool waitForRuns(const std::string& name, std::size_t count) const {
        return test::waitUntil([&] { return runs(name).size() >= count; });
    }

    // A folder of its own under the test's folder.
    std::string folder(const std::string& name) const {
        const auto path = workFolder() / name;
        std::filesystem::create_directories(path);
        return path.string();
    }

    // A workspace titled `title` whose pane tabs hold terminal panes with these titles; each
    // pane runs a shell in the folder named after it.
    std::shared_ptr<WorkspaceTab> terminals(const std::string& title,
                                            const std::vector<std::vector<std::string>>& paneTitles) {
        std::vector<WorkspaceTab::PaneTab> paneTabs;
        std::vector<PaneLeaf> all;
        for (const auto& titles : paneTitles) {
            std::vector<PaneLeaf> leaves;
            for (const std::string& paneTitle : titles)
                leaves.push_back({Uuid::random(), PaneKind::terminal, paneTitle});
            all.insert(all.end(), leaves.begin(), leaves.end());
            paneTabs.push_back(test::paneTabOf(leaves));
        }
        auto workspace = test::workspaceOf(std::move(paneTabs));
        workspace->setCustomTitle(title);
        model->addWorkspace(workspace);
        for (const PaneLeaf& leaf : all) {
            model->registerTerminal(leaf.id, folder(*leaf.customTitle), std::nullopt, false, std::nullopt, {});
            panes[*leaf.customTitle] = leaf.id;
        }
        for (const PaneLeaf& leaf : all) {
            waitForShell(leaf.id);
            waitUntilShellHoldsTerminal(session(leaf.id));
        }
        return workspace;
    }

    std::vector<Uuid> beamedPanes() const {
        std::vector<Uuid> beamed;
        for (const AssignmentBeam& beam : model->assignmentBeams())
            beamed.push_back(beam.paneID);
        return beamed;
    }

    test::TempDir stubs{"kelvra-stub-agents"};
    std::map<std::string, Uuid> panes;
    std::vector<AppModel::CrewLaunchRequest> crewRequests;
};

// --- Describing panes ---

TEST_F(AssistantWorkspace, DescribesEachPaneAsTheCopilotReadsIt) {
    const PaneLeaf agent{Uuid::random(), PaneKind::terminal, "Agent"};
    const PaneLeaf shell{Uuid::random(), PaneKind::terminal, "Shell"};
    const PaneLeaf native{Uuid::random(), PaneKind::terminal, "Native"};
    const PaneLeaf browser{Uuid::random(), PaneKind::browser, std::nullopt};
    const PaneLeaf unregistered{Uuid::random(), PaneKind::terminal, std::nullopt};
    auto workspace = test::workspaceOf({test::paneTabOf({agent, shell, native}), test::paneTabOf({browser, unregistered})});
    model->addWorkspace(workspace);
    model->registerTerminal(agent.id, workFolder().string(), "claude", false, std::nullopt, {});
    model->registerTerminal(shell.id, workFolder().string(), std::nullopt, false, std::nullopt, {});
    model->registerTerminal(native.id, workFolder().string(), std::nullopt, true, std::nullopt, {});
    model->registerBrowser(browser.id, std::nullopt);
    waitForShell(shell.id);
    waitForShell(native.id);
    ASSERT_TRUE(test::waitUntil([&] { return tracker(agent.id).agent() && tracker(agent.id).paneName(); }));

    std::vector<std::string> lines;
    for (const PaneLeaf& leaf : workspace->allLeaves()) {
        const Tools::PaneInfo info = model->assistantPaneInfo(leaf, *workspace);
        EXPECT_EQ(info.paneID, leaf.id);
        EXPECT_EQ(info.kind, leaf.kind);
        lines.push_back(Tools::paneLine(info));
    }
    const std::string callsign = tracker(agent.id).paneName()->toStdString();
    EXPECT_EQ(lines, (std::vector<std::string>{"\"Agent\" — running Claude Code (callsign " + callsign + ")",
                                               "\"Shell\" — idle terminal", "\"Native\" — idle native terminal",
                                               "\"Browser\" — browser pane", "\"Terminal\" — idle terminal"}));
    // A pane the workspace does not hold has no title there.
    EXPECT_EQ(model->assistantPaneInfo(shell, *test::workspaceWithPanes({1})).title, "Pane");
}

// What keeps a pane from taking a launch command: the copilot is told it is busy, and launching
// into it is refused with nothing typed.
enum class Holder { nothing, agent, repl, passwordPrompt, fullScreenProgram };

struct BusyRow {
    std::string name;
    bool native;
    Holder holder;
    bool busy;
};

class BusyPanes : public AssistantWorkspace, public testing::WithParamInterface<BusyRow> {};

TEST_P(BusyPanes, AreDescribedBusyAndGetNoAgent) {
    const BusyRow& row = GetParam();
    test::PaneOptions options;
    options.nativeTerminal = row.native;
    if (row.holder == Holder::agent)
        options.launchCommand = "claude";
    const Uuid pane = openPane(std::move(options));
    waitForShell(pane);
    TerminalSession& shell = session(pane);
    waitUntilShellHoldsTerminal(shell);
    const PseudoTerminal& pty = shell.pty();
    switch (row.holder) {
    case Holder::nothing: break;
    case Holder::agent: ASSERT_TRUE(test::waitUntil([&] { return tracker(pane).agent().has_value(); })); break;
    case Holder::repl:
        shell.submit("/usr/bin/python3 -q");
        ASSERT_TRUE(test::waitUntil([&] { return test::programHoldsTerminal(pty.masterFD(), pty.childPID()); }));
        break;
    case Holder::passwordPrompt:
        // A builtin: the shell itself keeps the terminal while it reads.
        shell.submit("read -s secret");
        ASSERT_TRUE(test::waitUntil([&] { return shell.currentBlock().has_value(); }));
        break;
    case Holder::fullScreenProgram: shell.consume(std::string_view("\x1b[?1049h")); break;
    }

    const auto workspace = model->tabs().back();
    const PaneLeaf leaf = *workspace->leaf(pane);

    EXPECT_EQ(model->assistantPaneInfo(leaf, *workspace).busy, row.busy);
    const std::string title = model->displayTitle(*workspace);
    const std::string report = model->assistantLaunchAgents(Type::kimi, 1, std::nullopt);
    if (row.busy) {
        EXPECT_EQ(report, Tools::noIdlePanesText("Kimi Code", title, 1, 1));
        EXPECT_TRUE(model->assignmentBeams().empty());
        EXPECT_TRUE(model->toasts().empty());
    } else {
        EXPECT_TRUE(report.starts_with("Launched Kimi Code in 1 pane of workspace")) << report;
        ASSERT_TRUE(waitForRuns("kimi", 1));
        EXPECT_EQ(runs("kimi")[0].arguments, std::vector<std::string>{"--yolo"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Holders, BusyPanes,
    testing::Values(BusyRow{"IdleShell", false, Holder::nothing, false},
                    BusyRow{"IdleNativeShell", true, Holder::nothing, false},
                    BusyRow{"Agent", false, Holder::agent, true},
                    BusyRow{"Repl", false, Holder::repl, true},
                    BusyRow{"ReplInNativeTerminal", true, Holder::repl, true},
                    BusyRow{"PasswordPrompt", false, Holder::passwordPrompt, true},
                    BusyRow{"FullScreenProgram", false, Holder::fullScreenProgram, true},
                    BusyRow{"FullScreenProgramInNativeTerminal", true, Holder::fullScreenProgram, true}),
    [](const auto& row) { return test::rowName(row); });

// --- Launching agents ---

TEST_F(AssistantWorkspace, LaunchesIntoIdlePanesOfTheShownPaneTabFirst) {
    // The second pane tab is shown: its idle pane comes before the hidden one.
    auto workspace = terminals("Work", {{"Hidden"}, {"Busy", "Idle"}});
    workspace->setActivePaneTabIndex(1);
    session(panes["Busy"]).submit("claude");
    ASSERT_TRUE(test::waitUntil([&] { return tracker(panes["Busy"]).agent().has_value(); }));
    ASSERT_TRUE(waitForRuns("claude", 1));

    const std::string report = model->assistantLaunchAgents(Type::codex, 3, std::nullopt);
    EXPECT_TRUE(report.starts_with("Launched Codex in 2 panes of workspace \"Work\": \"Idle\"")) << report;
    EXPECT_NE(report.find("; \"Hidden\""), std::string::npos) << report;
    EXPECT_TRUE(report.ends_with(
        ". Only 2 of the requested 3 could start — the workspace has 3 terminal panes and 1 is busy. "
        "kelvra_open_workspace can open a fresh workspace for the rest. Use kelvra_assign_task with a callsign to "
        "hand over work."))
        << report;

    EXPECT_EQ(model->activeTab()->focusedPaneID(), panes["Idle"]);
    EXPECT_EQ(beamedPanes(), (std::vector<Uuid>{panes["Idle"], panes["Hidden"]}));
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Kesta launched Codex in 2 panes"});
    ASSERT_TRUE(waitForRuns("codex", 2));
    for (const AgentRun& run : runs("codex")) {
        EXPECT_EQ(run.arguments, kCodexArguments);
        EXPECT_TRUE(sameFolder(run.folder, folder("Idle")) || sameFolder(run.folder, folder("Hidden"))) << run.folder;
    }
    EXPECT_EQ(runs("claude").size(), 1u);
}

TEST_F(AssistantWorkspace, LaunchesNoMoreThanAsked) {
    terminals("Work", {{"First", "Second"}});
    const std::string report = model->assistantLaunchAgents(Type::claude, 1, "work");
    // The callsign as the pane had it right after the command was typed.
    std::optional<std::string> callsign;
    if (const auto name = tracker(panes["First"]).paneName())
        callsign = name->toStdString();
    EXPECT_EQ(report, Tools::launchReport("Claude Code", "Work", {{"First", callsign}}, 1, 0, 2));
    EXPECT_EQ(beamedPanes(), std::vector<Uuid>{panes["First"]});
    ASSERT_TRUE(waitForRuns("claude", 1));
    EXPECT_TRUE(sameFolder(runs("claude")[0].folder, folder("First")));
    EXPECT_FALSE(session(panes["Second"]).currentBlock());
}

TEST_F(AssistantWorkspace, LaunchRefusals) {
    // Nothing is looked at for a kind that cannot be launched, not even whether a workspace is open.
    for (Type type : {Type::ollama, Type::terminal, Type::browser})
        EXPECT_EQ(model->assistantLaunchAgents(type, 1, "anything"), Tools::notLaunchableText(type));
    const std::string noWorkspace = "Error: no workspace is open — use kelvra_open_workspace to create one.";
    EXPECT_EQ(model->assistantLaunchAgents(Type::claude, 1, std::nullopt), noWorkspace);
    EXPECT_EQ(model->assistantLaunchAgents(Type::claude, 1, "docs"), noWorkspace);

    // A workspace without terminal panes.
    const PaneLeaf browser{Uuid::random(), PaneKind::browser, std::nullopt};
    model->registerBrowser(browser.id, std::nullopt);
    auto web = test::workspaceOf({WorkspaceTab::PaneTab::forLeaf(browser)});
    web->setCustomTitle("Web");
    model->addWorkspace(web);
    EXPECT_EQ(model->assistantLaunchAgents(Type::claude, 2, " \n"), Tools::noIdlePanesText("Claude Code", "Web", 0, 0));
    EXPECT_EQ(model->assistantLaunchAgents(Type::claude, 2, "docs"), Tools::unknownWorkspaceText("docs", {"Web"}));
    EXPECT_TRUE(model->toasts().empty());
    EXPECT_TRUE(model->assignmentBeams().empty());
}

// --- Naming the workspace to act on ---

struct WorkspaceNameRow {
    std::string name;
    std::optional<std::string> query;
    std::optional<std::size_t> workspace; // the one that gains the pane; none: refused
};

class CopilotWorkspaceNames : public AssistantWorkspace, public testing::WithParamInterface<WorkspaceNameRow> {};

TEST_P(CopilotWorkspaceNames, NameTheWorkspaceThatGainsThePane) {
    const std::vector<std::string> titles{"Frontend app", "Backend api", "Docs"};
    for (const std::string& title : titles) {
        auto workspace = test::workspaceWithPanes({1});
        workspace->setCustomTitle(title);
        model->addWorkspace(workspace);
    }
    model->setActiveTabIndex(1);

    const std::string report = model->assistantAddPanes({Type::browser}, GetParam().query);
    for (std::size_t i = 0; i < titles.size(); ++i)
        EXPECT_EQ(model->tabs()[i]->totalPaneCount(), i == GetParam().workspace ? 2 : 1) << titles[i];
    if (GetParam().workspace)
        EXPECT_EQ(report, Tools::addedReport(titles[*GetParam().workspace], {Type::browser}));
    else
        EXPECT_EQ(report, Tools::unknownWorkspaceText(std::string(TextTrim::whitespaceAndNewlines(*GetParam().query)),
                                                      titles));
}

INSTANTIATE_TEST_SUITE_P(Queries, CopilotWorkspaceNames,
                         testing::Values(WorkspaceNameRow{"AbsentIsTheActiveOne", std::nullopt, 1},
                                         WorkspaceNameRow{"BlankIsTheActiveOne", " \t\n", 1},
                                         WorkspaceNameRow{"EqualTitleIgnoringCase", "  docs ", 2},
                                         WorkspaceNameRow{"OnlyTitleBeginningWithIt", "front", 0},
                                         WorkspaceNameRow{"OnlyTitleContainingIt", "API", 1},
                                         WorkspaceNameRow{"TwoTitlesContainingIt", " end ", std::nullopt},
                                         WorkspaceNameRow{"NoTitle", "mobile", std::nullopt},
                                         WorkspaceNameRow{"NoMatchingByNumber", "2", std::nullopt}),
                         [](const auto& row) { return test::rowName(row); });

// --- Adding panes ---

TEST_F(AssistantWorkspace, EachAddedPaneSplitsTheLargestPane) {
    auto workspace = terminals("Work", {{"Main"}});
    {
        auto paneTabs = workspace->paneTabs();
        paneTabs[0].maximizedPaneID = panes["Main"];
        workspace->setPaneTabs(std::move(paneTabs));
    }
    test::LayoutFileProbe probe(*model, *scheduler);
    probe.settle();
    const std::string report = model->assistantAddPanes({Type::claude, Type::terminal, Type::browser}, std::nullopt);
    EXPECT_EQ(report, Tools::addedReport("Work", {Type::claude, Type::terminal, Type::browser}));
    EXPECT_TRUE(probe.savedByTheOperation());

    const WorkspaceTab::PaneTab paneTab = workspace->paneTabs().at(0);
    std::map<std::string, Uuid> added;
    for (const PaneLeaf& leaf : paneTab.paneTree.leaves())
        added[leaf.customTitle.value_or("?")] = leaf.id;
    ASSERT_EQ(added.size(), 4u);
    // Right of the wide pane; then below the first of two equal tall halves; then below the
    // larger right half.
    EXPECT_EQ(paneTab.paneTree.layoutSignature(),
              "horizontal(vertical(" + added["Main"].toString() + "," + added["Terminal"].toString() +
                  "),vertical(" + added["Claude"].toString() + "," + added["Browser"].toString() + "))");
    EXPECT_EQ(paneTab.maximizedPaneID, std::nullopt);
    EXPECT_EQ(paneTab.focusedPaneID, added["Claude"]);
    EXPECT_EQ(model->activeTab()->focusedPaneID(), added["Claude"]);

    // Only the agent gets a beam; the plain terminal is native; the browser opens on no address.
    EXPECT_EQ(beamedPanes(), std::vector<Uuid>{added["Claude"]});
    EXPECT_FALSE(session(added["Claude"]).isNativeTerminal());
    EXPECT_TRUE(session(added["Terminal"]).isNativeTerminal());
    ASSERT_TRUE(model->browserModels().contains(added["Browser"]));
    EXPECT_EQ(model->browserModels().find(added["Browser"])->addressToRestore(), std::nullopt);
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Kesta added 3 panes to \"Work\""});
    EXPECT_EQ(model->toasts().at(0).kind, ToastKind::success);
    advance(AppModel::toastLifetime);
    EXPECT_TRUE(model->toasts().empty());

    // The agent starts where the workspace works, and the crew was asked about it.
    ASSERT_TRUE(waitForRuns("claude", 1));
    EXPECT_TRUE(sameFolder(runs("claude")[0].folder, folder("Main")));
    ASSERT_EQ(crewRequests.size(), 1u);
    EXPECT_EQ(crewRequests[0].pane, added["Claude"]);
    EXPECT_EQ(crewRequests[0].agent, CLIAgent::claude);
    EXPECT_EQ(crewRequests[0].workspace, workspace->id());
    EXPECT_EQ(crewRequests[0].sourceDirectory, session(panes["Main"]).hostWorkingDirectory());
    EXPECT_EQ(crewRequests[0].options, CrewLaunchOptions{});
}

struct LimitRow {
    std::string name;
    int adding;
    bool allowed;
};

class PaneTabLimit : public AssistantWorkspace, public testing::WithParamInterface<LimitRow> {};

// Only the shown pane tab counts towards its twelve panes.
TEST_P(PaneTabLimit, CountsTheShownPaneTab) {
    auto workspace = test::workspaceWithPanes({10, 5});
    workspace->setCustomTitle("Grid");
    model->addWorkspace(workspace);
    const std::vector<Type> adding(std::size_t(GetParam().adding), Type::browser);
    const std::string report = model->assistantAddPanes(adding, "grid");
    const int shown = int(workspace->paneTabs()[0].paneTree.leafIds().size());
    if (GetParam().allowed) {
        EXPECT_EQ(report, Tools::addedReport("Grid", adding));
        EXPECT_EQ(shown, 10 + GetParam().adding);
    } else {
        EXPECT_EQ(report, Tools::paneTabFullText(10, GetParam().adding, "Grid"));
        EXPECT_EQ(shown, 10);
        EXPECT_TRUE(model->browserModels().size() == 0u);
        EXPECT_TRUE(model->toasts().empty());
    }
    EXPECT_EQ(workspace->paneTabs()[1].paneTree.leafIds().size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Limits, PaneTabLimit,
                         testing::Values(LimitRow{"TwelveIsAllowed", 2, true}, LimitRow{"ThirteenIsRefused", 3, false}),
                         [](const auto& row) { return test::rowName(row); });

TEST_F(AssistantWorkspace, OllamaPanesAreNeverAdded) {
    const std::string refusal = "Error: Ollama panes need their serve + launch pair — open them together with "
                                "kelvra_open_workspace instead.";
    EXPECT_EQ(model->assistantAddPanes({Type::browser, Type::ollama}, "nowhere"), refusal);
    auto workspace = test::workspaceWithPanes({1});
    model->addWorkspace(workspace);
    EXPECT_EQ(model->assistantAddPanes({Type::ollama}, std::nullopt), refusal);
    EXPECT_EQ(workspace->totalPaneCount(), 1);
    EXPECT_EQ(model->assistantAddPanes({Type::browser}, "nowhere"),
              Tools::unknownWorkspaceText("nowhere", {model->displayTitle(*workspace)}));
}

// --- Opening workspaces ---

TEST_F(AssistantWorkspace, OpensAGridOfTheRequestedPanes) {
    const std::string where = folder("project");
    const std::vector<Type> requested{Type::claude, Type::claude, Type::terminal, Type::browser, Type::codex};
    const std::string report = model->assistantOpenWorkspace(requested, "  " + where + "\n", std::nullopt);
    const std::string name = "2× Claude · Terminal · Browser · Codex";
    EXPECT_EQ(report, Tools::openedText(name, where, requested));

    ASSERT_EQ(model->tabs().size(), 1u);
    const auto workspace = model->activeTab();
    EXPECT_EQ(workspace->customTitle(), name);
    EXPECT_EQ(workspace->originDirectory(), where);
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Kesta opened workspace \"" + name + "\""});
    // Five panes make three columns, dealt row by row.
    const PaneNode tree = workspace->paneTabs().at(0).paneTree;
    ASSERT_TRUE(tree.asBranch());
    EXPECT_EQ(tree.asBranch()->axis, SplitAxis::horizontal);
    std::vector<std::vector<std::string>> columns;
    for (const auto& column : tree.asBranch()->children) {
        columns.emplace_back();
        for (const PaneLeaf& leaf : column.node.leaves())
            columns.back().push_back(leaf.customTitle.value_or("?"));
    }
    EXPECT_EQ(columns, (std::vector<std::vector<std::string>>{{"Claude", "Browser"}, {"Claude", "Codex"}, {"Terminal"}}));
    for (const PaneLeaf& leaf : tree.leaves()) {
        EXPECT_EQ(leaf.kind, leaf.customTitle == "Browser" ? PaneKind::browser : PaneKind::terminal);
        if (leaf.kind == PaneKind::terminal)
            EXPECT_EQ(session(leaf.id).isNativeTerminal(), leaf.customTitle == "Terminal");
    }

    ASSERT_TRUE(waitForRuns("claude", 2));
    ASSERT_TRUE(waitForRuns("codex", 1));
    for (const AgentRun& run : runs("claude")) {
        EXPECT_TRUE(sameFolder(run.folder, where)) << run.folder;
        EXPECT_EQ(run.arguments, std::vector<std::string>{});
    }
    EXPECT_EQ(runs("codex")[0].arguments, kCodexArguments);
}

TEST_F(AssistantWorkspace, OnlyTheFirstOllamaPaneServes) {
    const std::vector<Type> requested{Type::ollama, Type::terminal, Type::ollama, Type::ollama};
    EXPECT_EQ(model->assistantOpenWorkspace(requested, folder("models"), "Local"),
              Tools::openedText("Local", folder("models"), requested));
    std::vector<std::string> commands;
    for (const PaneLeaf& leaf : model->activeTab()->paneTabs().at(0).paneTree.leaves()) {
        if (leaf.customTitle != "Ollama")
            continue;
        const TerminalSession& pane = session(leaf.id);
        ASSERT_TRUE(test::waitUntil([&] { return pane.currentBlock().has_value(); }));
        commands.push_back(pane.currentBlock()->command);
    }
    // In the order of the request (the grid deals columns first, so leaves are not in that order).
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "ollama serve"), 1);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "ollama launch claude --model glm-5.2:cloud"), 2);
    const Uuid first = model->activeTab()->paneTabs().at(0).paneTree.leaves().front().id;
    EXPECT_EQ(session(first).currentBlock()->command, "ollama serve");
    ASSERT_TRUE(waitForRuns("ollama", 3));
}

TEST_F(AssistantWorkspace, AFolderThatIsNoDirectoryOpensNothing) {
    std::ofstream(DataPaths::homeDirectory() / "notes.txt") << "x";
    for (const std::string typed : {"~/no-such-folder", "~/notes.txt", "relative/missing"}) {
        EXPECT_EQ(model->assistantOpenWorkspace({Type::claude}, " " + typed + " ", "Name"),
                  "Error: \"" + typed +
                      "\" is not an existing directory — nothing was opened. Give an absolute path (or ~/…), or omit "
                      "directory to use the current workspace's.");
    }
    EXPECT_TRUE(model->tabs().empty());
    EXPECT_TRUE(model->toasts().empty());
}

TEST_F(AssistantWorkspace, AFolderUnderHomeMayBeTypedWithATilde) {
    std::filesystem::create_directories(DataPaths::homeDirectory() / "code");
    const std::string report = model->assistantOpenWorkspace({Type::terminal}, "~/code", "  Auth\t");
    const std::string expanded = (DataPaths::homeDirectory() / "code").string();
    EXPECT_EQ(report, Tools::openedText("Auth", expanded, {Type::terminal}));
    ASSERT_EQ(model->tabs().size(), 1u);
    EXPECT_EQ(model->tabs()[0]->customTitle(), "Auth");
    EXPECT_EQ(model->tabs()[0]->originDirectory(), expanded);
}

TEST_F(AssistantWorkspace, WithoutAFolderItOpensWhereTheActiveWorkspaceWorks) {
    // No workspace: the home folder.
    EXPECT_EQ(model->assistantOpenWorkspace({Type::terminal}, " ", std::nullopt),
              Tools::openedText("Terminal", DataPaths::homeDirectory().string(), {Type::terminal}));
    EXPECT_EQ(model->tabs().back()->originDirectory(), DataPaths::homeDirectory().string());

    // The focused terminal's folder.
    terminals("Work", {{"Here"}});
    model->setActiveTabIndex(int(model->tabs().size()) - 1);
    EXPECT_EQ(model->assistantOpenWorkspace({Type::terminal}, std::nullopt, "Next"),
              Tools::openedText("Next", session(panes["Here"]).hostWorkingDirectory(), {Type::terminal}));

    // A focused pane without a terminal: the workspace's own folder.
    auto plain = test::workspaceWithPanes({1});
    plain->setOriginDirectory(folder("origin"));
    model->addWorkspace(plain);
    model->setActiveTabIndex(int(model->tabs().size()) - 1);
    EXPECT_EQ(model->assistantOpenWorkspace({Type::terminal}, std::nullopt, "Third"),
              Tools::openedText("Third", folder("origin"), {Type::terminal}));
}

// An empty request used to be reported as an opened workspace although none opens.
TEST_F(AssistantWorkspace, NoPanesOpenNothing) {
    EXPECT_EQ(model->assistantOpenWorkspace({}, folder("x"), std::nullopt),
              "Error: no panes were requested — nothing was opened.");
    EXPECT_TRUE(model->tabs().empty());
    EXPECT_TRUE(model->toasts().empty());
}

} // namespace
} // namespace kelvra
