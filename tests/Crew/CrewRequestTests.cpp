#include "AppModel/TerminalPaneFixture.h"
#include "Agents/PromptKeystroke.h"
#include "Crew/CrewModel.h"
#include "Crew/CrewNaming.h"
#include "crew-kit/CrewSocketClient.h"
#include "Presets/PresetLaunchPlan.h"
#include "support/GitRepoFixture.h"
#include "support/QtWait.h"

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include <fstream>
#include <functional>
#include <future>
#include <iterator>

namespace kelvra::test {

namespace {

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

} // namespace

// Real pane shells with the real listener; the real kelvra-crew runs inside them.
class CrewRequestTest : public TerminalPaneTest {
public:
    CrewRequestTest() { crew().startServer((sockets.path() / "crew.sock").string()); }

    CrewModel& crew() const { return model->crew(); }

    // One workspace of `count` panes in one pane tab, their shells running in `directory` (the
    // fixture's folder when empty).
    std::vector<Uuid> openWorkspace(int count, const std::string& directory = {}) {
        std::vector<Uuid> panes;
        for (int i = 0; i < count; ++i)
            panes.push_back(Uuid::random());
        addWorkspaceOf({panes});
        for (const Uuid& pane : panes)
            model->registerTerminal(pane, directory.empty() ? workFolder().string() : directory, std::nullopt, false,
                                    std::nullopt, {}, {});
        for (const Uuid& pane : panes)
            waitForShell(pane);
        return panes;
    }
    // Seats an agent in the pane as the launch hooks do, its seat held as while it starts, so
    // that the shell stays free for the crew tool; the first of a workspace leads.
    std::string seat(const Uuid& pane) {
        crew().agentLaunched(pane, CLIAgent::claude, "claude");
        crew().runtimeRecord(pane).pendingUntil = now() + std::chrono::hours(24);
        return crew().member(pane)->name;
    }
    // The pane's tracker sees its agent running (no command may run in that shell afterwards).
    void markRunning(const Uuid& pane) { tracker(pane).commandSubmitted("claude"); }
    // The seat stays, offline.
    void stopAgent(const Uuid& pane) { crew().runtimeRecord(pane).pendingUntil.reset(); }

    struct Answer {
        int status = -1;
        std::string output; // standard output and error
    };
    // Runs kelvra-crew with `arguments` (already shell-quoted) in the pane's shell.
    Answer tool(const Uuid& pane, const std::string& arguments, const std::string& prefix = "") {
        const auto out = outputs.path() / ("run" + std::to_string(++m_runs));
        run(pane, prefix + quoted(KELVRA_CREW_BINARY) + " " + arguments + " > " + quoted(out.string()) +
                      " 2>&1; echo $? > " + quoted(out.string() + ".status"));
        return {std::stoi(fileText(out.string() + ".status")), fileText(out)};
    }
    // Starts it in the pane's shell without waiting; `finish` waits for its answer.
    std::filesystem::path start(const Uuid& pane, const std::string& arguments) {
        const auto out = outputs.path() / ("run" + std::to_string(++m_runs));
        session(pane).submit(quoted(KELVRA_CREW_BINARY) + " " + arguments + " > " + quoted(out.string()) +
                             " 2>&1; echo $? > " + quoted(out.string() + ".tmp") + "; mv " +
                             quoted(out.string() + ".tmp") + " " + quoted(out.string() + ".status"));
        return out;
    }
    static bool hasAnswered(const std::filesystem::path& out) { return std::filesystem::exists(out.string() + ".status"); }
    Answer finish(const std::filesystem::path& out) {
        EXPECT_TRUE(waitUntil([&] { return hasAnswered(out); }));
        return {std::stoi(fileText(out.string() + ".status")), fileText(out)};
    }
    // Runs it detached from the pane (re-parented away from every pane shell).
    Answer detached(const Uuid& pane, const std::string& arguments, const std::string& prefix) {
        const auto out = outputs.path() / ("run" + std::to_string(++m_runs));
        const std::string script = prefix + quoted(KELVRA_CREW_BINARY) + " " + arguments + " > " + out.string() +
                                   " 2>&1; echo $? > " + out.string() + ".tmp; mv " + out.string() + ".tmp " +
                                   out.string() + ".status";
        run(pane, "setsid -f sh -c " + quoted(script));
        EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(out.string() + ".status"); }));
        return {std::stoi(fileText(out.string() + ".status")), fileText(out)};
    }
    crew::CrewResponse exchange(crew::CrewRequest request) {
        auto answer = std::async(std::launch::async,
                                 [&] { return crew::CrewSocketClient::send(request, crew().socketPath(), 20.0); });
        EXPECT_TRUE(waitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return answer.get();
    }
    std::string token(const Uuid& pane) { return crew().environment(pane).at("KELVRA_CREW_TOKEN"); }
    CrewModel::Caller callerOf(const Uuid& pane) { return *crew().resolveCaller(std::nullopt, pane.toString(), token(pane)); }
    crew::CrewResponse perform(crew::CrewOp op, crew::CrewArgs args, const Uuid& pane) {
        return QCoro::waitFor(crew().perform(op, std::move(args), callerOf(pane)));
    }

    TempDir sockets{"kcs"};
    TempDir outputs{"kelvra-crew-out"};

private:
    int m_runs = 0;
};

namespace {

constexpr const char* kNotInside = "This shell is not inside a Kelvra workspace with a crew (orchestration is off for it).";

} // namespace

TEST_F(CrewRequestTest, ProcessLineageWinsOverAnotherPanesHintAndToken) {
    const auto panes = openWorkspace(2);
    const std::string ada = seat(panes[0]);
    const std::string bo = seat(panes[1]);
    const std::string other = "KELVRA_CREW_PANE=" + panes[1].toString() + " KELVRA_CREW_TOKEN=" + token(panes[1]) + " ";
    const Answer answer = tool(panes[0], "whoami", other);
    EXPECT_EQ(answer.status, 0) << answer.output;
    EXPECT_TRUE(answer.output.starts_with("You are " + ada + ", the orchestrator")) << answer.output;
}

TEST_F(CrewRequestTest, ADetachedProcessIsKnownOnlyByTheRightToken) {
    const auto panes = openWorkspace(1);
    const std::string ada = seat(panes[0]);
    const std::string hint = "KELVRA_CREW_PANE=" + panes[0].toString() + " ";
    const Answer right = detached(panes[0], "whoami", hint + "KELVRA_CREW_TOKEN=" + token(panes[0]) + " ");
    EXPECT_EQ(right.status, 0) << right.output;
    EXPECT_TRUE(right.output.starts_with("You are " + ada)) << right.output;
    for (const std::string& wrong : {std::string("KELVRA_CREW_TOKEN= "), std::string("KELVRA_CREW_TOKEN=nope ")}) {
        const Answer answer = detached(panes[0], "whoami", hint + wrong);
        EXPECT_NE(answer.status, 0) << wrong;
        EXPECT_EQ(answer.output.find("You are"), std::string::npos) << answer.output;
    }
}

TEST_F(CrewRequestTest, TheMCPServerAnswersFromThePaneShell) {
    const auto panes = openWorkspace(1);
    const std::string ada = seat(panes[0]);
    const auto lines = outputs.path() / "mcp-in";
    std::ofstream(lines) << R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"
                         << "\n"
                         << R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"whoami","arguments":{}}})"
                         << "\n";
    const Answer answer = tool(panes[0], "mcp < " + quoted(lines.string()));
    EXPECT_EQ(answer.status, 0) << answer.output;
    EXPECT_NE(answer.output.find("You are " + ada + ", the orchestrator"), std::string::npos) << answer.output;
}

TEST_F(CrewRequestTest, WorkspacesOutsideTheCrewGiveNoCaller) {
    const auto panes = openWorkspace(1);
    seat(panes[0]);
    const auto workspace = model->workspaceTab(panes[0]);
    const auto paneTabs = workspace->paneTabs();
    struct Way {
        std::string name;
        std::function<void()> leave;
        std::function<void()> rejoin;
    };
    const std::vector<Way> ways{
        {"exempt", [&] { workspace->setCrewExempt(true); }, [&] { workspace->setCrewExempt(false); }},
        {"container", [&] { workspace->setIsolationContainer("kelvra-iso-0123456789ab"); },
         [&] { workspace->setIsolationContainer(std::nullopt); }},
        {"swarm pane",
         [&] {
             auto withSwarm = paneTabs;
             withSwarm.push_back(WorkspaceTab::PaneTab::forLeaf({Uuid::random(), PaneKind::swarm, std::nullopt}));
             workspace->setPaneTabs(std::move(withSwarm));
         },
         [&] { workspace->setPaneTabs(paneTabs); }},
        {"race pane",
         [&] {
             auto withRace = paneTabs;
             withRace.push_back(WorkspaceTab::PaneTab::forLeaf({Uuid::random(), PaneKind::race, std::nullopt}));
             workspace->setPaneTabs(std::move(withRace));
         },
         [&] { workspace->setPaneTabs(paneTabs); }},
    };
    for (const Way& way : ways) {
        ASSERT_TRUE(crew().resolveCaller(std::nullopt, panes[0].toString(), token(panes[0]))) << way.name;
        way.leave();
        EXPECT_FALSE(crew().resolveCaller(std::nullopt, panes[0].toString(), token(panes[0]))) << way.name;
        const Answer answer = tool(panes[0], "whoami");
        EXPECT_NE(answer.status, 0) << way.name;
        EXPECT_EQ(answer.output.find("You are"), std::string::npos) << way.name << ": " << answer.output;
        way.rejoin();
    }
}

TEST_F(CrewRequestTest, HelloWithTheCrewOffIsNotRecognisedAndOtherOperationsAreRefused) {
    const auto panes = openWorkspace(1);
    const std::string ada = seat(panes[0]);
    const crew::CrewRequest hello("hello", {}, panes[0].toString(), token(panes[0]));
    const auto on = exchange(hello);
    EXPECT_TRUE(on.ok);
    EXPECT_EQ(on.recognized, true);
    EXPECT_EQ(on.name, ada);
    EXPECT_EQ(on.role, "orchestrator");
    EXPECT_TRUE(on.instructions.has_value());

    AppSettings settings = model->settings();
    settings.crewEnabled = false;
    model->setSettings(settings);
    crew().startServer(); // switching off closed the socket; the requests still need one
    const auto off = exchange(hello);
    EXPECT_TRUE(off.ok);
    EXPECT_EQ(off.recognized, false);
    EXPECT_EQ(off.text, kNotInside);
    EXPECT_FALSE(off.name);
    const auto whoami = exchange(crew::CrewRequest("whoami", {}, panes[0].toString(), token(panes[0])));
    EXPECT_FALSE(whoami.ok);
    EXPECT_EQ(whoami.text, kNotInside);
}

TEST_F(CrewRequestTest, AnUnknownOperationIsRefusedBeforeAnyCaller) {
    const auto answer = exchange(crew::CrewRequest("juggle", {}));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, "This Kelvra doesn't know the operation \"juggle\". Update the app or the helper.");
}

TEST_F(CrewRequestTest, WhoamiWordsMembersWorkersAndPlainShells) {
    const auto panes = openWorkspace(3);
    const std::string ada = seat(panes[0]);
    const std::string bo = seat(panes[1]);
    const std::string title = "workspace"; // no custom title and no folder of origin
    const std::string folder = session(panes[0]).hostWorkingDirectory();

    EXPECT_EQ(tool(panes[0], "whoami").output, "You are " + ada + ", the orchestrator in the Kelvra workspace \"" +
                                                   title + "\" (Claude Code).\nWorking directory: " + folder +
                                                   "\n2 agents in this workspace. list_agents shows them.\n");
    EXPECT_EQ(tool(panes[1], "whoami").output, "You are " + bo + ", a worker in the Kelvra workspace \"" + title +
                                                   "\" (Claude Code).\nWorking directory: " + folder +
                                                   "\nOrchestrator: " + ada +
                                                   "\n2 agents in this workspace. list_agents shows them.\n");
    EXPECT_EQ(tool(panes[2], "whoami").output, "This shell is in the Kelvra workspace \"" + title +
                                                   "\", but no agent runs in its pane, so it has no name or role. "
                                                   "2 agents here; list shows them.\n");
    // The orchestrator's pane closes: the worker is alone and has none.
    model->closePane(panes[0]);
    const Answer alone = tool(panes[1], "whoami");
    if (crew().member(panes[1])->role == CrewRole::worker) {
        EXPECT_NE(alone.output.find("This workspace has no orchestrator right now."), std::string::npos) << alone.output;
    }
    EXPECT_NE(alone.output.find("You are the only agent here."), std::string::npos) << alone.output;
}

TEST_F(CrewRequestTest, ListCarriesTheWaitingMailHintOnlyForAMember) {
    const auto panes = openWorkspace(3);
    const std::string ada = seat(panes[0]);
    const std::string bo = seat(panes[1]);
    const Answer before = tool(panes[0], "list");
    EXPECT_EQ(before.status, 0);
    EXPECT_NE(before.output.find(bo), std::string::npos) << before.output;
    const auto sent = crew().send(panes[1], model->workspaceTab(panes[0])->id(), ada, "status?");
    ASSERT_TRUE(sent.ok) << sent.text;
    ASSERT_FALSE(crew().waitingMail(panes[0]).empty());
    const Answer after = tool(panes[0], "list");
    EXPECT_EQ(after.output, before.output.substr(0, before.output.size() - 1) + "\n\n" +
                                CrewPrompts::waitingMailHint(crew().waitingMail(panes[0]).size()) + "\n");
    const Answer shell = tool(panes[2], "list");
    EXPECT_EQ(shell.output.find(CrewPrompts::waitingMailHint(1)), std::string::npos) << shell.output;
}

TEST_F(CrewRequestTest, ReadClampsTheLineCountAndMayReadItself) {
    const auto panes = openWorkspace(2);
    const std::string ada = seat(panes[0]);
    const std::string bo = seat(panes[1]);
    const auto read = [&](std::optional<std::string> lines) {
        crew::CrewArgs args{{"name", bo}};
        if (lines)
            args["lines"] = *lines;
        return perform(crew::CrewOp::read, args, panes[0]);
    };
    const auto empty = read(std::nullopt);
    EXPECT_TRUE(empty.ok);
    EXPECT_NE(empty.text.find("(nothing on screen yet)"), std::string::npos) << empty.text;

    run(panes[1], "seq 1 600");
    struct Case {
        std::string lines;
        std::string same;
    };
    for (const Case& c : {Case{"5", "10"}, Case{"1000", "400"}, Case{"lots", "80"}, Case{"+12", "12"}}) {
        EXPECT_EQ(read(c.lines).text, read(c.same).text) << c.lines;
    }
    EXPECT_EQ(read(std::nullopt).text, read("80").text);
    EXPECT_NE(read("10").text, read("400").text);
    EXPECT_NE(read("400").text.find("\n300\n"), std::string::npos);

    const Answer self = tool(panes[0], quoted("read") + " " + quoted(ada));
    EXPECT_EQ(self.status, 0) << self.output;
}

TEST_F(CrewRequestTest, InboxIsRefusedForAPlainShell) {
    const auto panes = openWorkspace(2);
    seat(panes[0]);
    const Answer answer = tool(panes[1], "inbox");
    EXPECT_EQ(answer.status, 1);
    EXPECT_NE(answer.output.find("No agent runs in this pane, so no messages wait here."), std::string::npos)
        << answer.output;
}

TEST_F(CrewRequestTest, InterruptWaitsForThePersonAndDismissClosesOnlyALiveMember) {
    const auto panes = openWorkspace(3);
    const std::string ada = seat(panes[0]);
    const std::string bo = seat(panes[1]);
    const std::string cy = seat(panes[2]);
    stopAgent(panes[2]);

    tracker(panes[1]).keystroke(PromptKeystroke::of(PromptKeystroke::Kind::other), true);
    const Answer writing = tool(panes[0], "interrupt " + quoted(bo));
    EXPECT_EQ(writing.status, 1);
    EXPECT_NE(writing.output.find("A person is writing in " + bo +
                                  "'s prompt right now, and Escape would wipe their text."),
              std::string::npos)
        << writing.output;
    const Answer self = tool(panes[0], "interrupt " + quoted(ada));
    EXPECT_NE(self.output.find("That is you. Pick another agent."), std::string::npos) << self.output;
    const Answer worker = tool(panes[1], "dismiss " + quoted(cy));
    EXPECT_NE(worker.output.find(CrewPrompts::orchestratorOnly("dismiss another agent", ada)), std::string::npos)
        << worker.output;

    const Answer offline = tool(panes[0], "dismiss " + quoted(cy));
    EXPECT_NE(offline.output.find(cy + " is offline: no agent runs in its pane, so there is nothing to dismiss."),
              std::string::npos)
        << offline.output;
    EXPECT_TRUE(model->workspaceTab(panes[2]));

    const Answer dismissed = tool(panes[0], "dismiss " + quoted(bo));
    EXPECT_EQ(dismissed.status, 0) << dismissed.output;
    EXPECT_EQ(dismissed.output, "Dismissed " + bo + ": its pane is closed.\n");
    EXPECT_FALSE(model->workspaceTab(panes[1]));
    const auto& toasts = model->toasts();
    EXPECT_TRUE(std::any_of(toasts.begin(), toasts.end(), [&](const Toast& toast) {
        return toast.text == ada + " dismissed " + bo && toast.kind == ToastKind::info && !toast.isPersistent;
    }));
}

TEST_F(CrewRequestTest, TargetRefusalsNameTheOthers) {
    const auto panes = openWorkspace(3);
    const std::string ada = seat(panes[0]);
    const std::string bo = seat(panes[1]);
    const std::string cy = seat(panes[2]);
    markRunning(panes[1]);
    const auto interrupt = [&](crew::CrewArgs args) { return perform(crew::CrewOp::interrupt, args, panes[0]).text; };
    EXPECT_EQ(interrupt({}), "Name the agent. Agents here: " + bo + ", " + cy + ".");
    EXPECT_EQ(interrupt({{"name", "all"}}), "Name one agent; \"all\" only works for messages.");
    EXPECT_EQ(interrupt({{"name", "Zzyzx"}}), CrewPrompts::unknownAgent("Zzyzx", {bo, cy}));
    EXPECT_EQ(interrupt({{"name", bo}}),
              "Interrupted " + bo + ". It is waiting at its prompt; send_message tells it what to do next.");
    stopAgent(panes[2]);
    EXPECT_EQ(interrupt({{"name", cy}}), cy + " is offline: there is nothing to interrupt.");
}

TEST_F(CrewRequestTest, SpawnRefusesInTheOrderChecked) {
    const auto panes = openWorkspace(2);
    const std::string ada = seat(panes[0]);
    const std::string bo = seat(panes[1]);
    const auto spawn = [&](crew::CrewArgs args, const Uuid& from) { return perform(crew::CrewOp::spawn, args, from).text; };
    const std::string installed = "claude, codex, gemini"; // the fake agents on PATH
    EXPECT_EQ(spawn({{"agent", "codex"}, {"task", "x"}}, panes[1]),
              CrewPrompts::orchestratorOnly("start new agents", ada));
    const CrewModel::Caller elsewhere{panes[0], Uuid::random(), crew().member(panes[0])};
    EXPECT_EQ(QCoro::waitFor(crew().perform(crew::CrewOp::spawn, {{"agent", "zebra"}, {"task", ""}}, elsewhere)).text,
              "The workspace is gone.");
    EXPECT_EQ(spawn({{"agent", "zebra"}, {"task", "x"}}, panes[0]),
              "Unknown agent \"zebra\". Installed on this computer: " + installed + ".");
    EXPECT_EQ(spawn({{"task", "x"}}, panes[0]), "Unknown agent \"\". Installed on this computer: " + installed + ".");
    EXPECT_EQ(spawn({{"agent", "amp"}, {"task", "x"}}, panes[0]),
              "Amp (amp) is not installed on this computer. Installed: " + installed + ".");
    EXPECT_EQ(spawn({{"agent", "codex"}, {"task", " \n "}}, panes[0]),
              "spawn_agent needs a task: the new agent starts with no context of yours.");
    EXPECT_EQ(spawn({{"agent", "codex"}, {"task", std::string(12001, 'x')}}, panes[0]),
              "The task is 12001 characters; the limit is 12000. Put the details in a file and point the agent at it.");
    EXPECT_NE(spawn({{"agent", "codex"}, {"task", std::string(12000, 'x')}}, panes[0]).substr(0, 8), "The task");
    EXPECT_EQ(spawn({{"agent", "codex"}, {"task", "x"}, {"name", "7"}}, panes[0]),
              "\"7\" can't be a name: use 2 to 16 letters, or leave it out.");
    std::string upper = bo;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    EXPECT_EQ(spawn({{"agent", "codex"}, {"task", "x"}, {"name", upper}}, panes[0]),
              "The name " + *CrewNaming::normalizedRequestedName(upper) + " is taken. Pick another, or leave it out.");
}

TEST_F(CrewRequestTest, SpawnIsRefusedInAFullWorkspace) {
    const auto panes = openWorkspace(12);
    const std::string ada = seat(panes[0]);
    for (std::size_t i = 1; i < panes.size(); ++i)
        seat(panes[i]);
    EXPECT_EQ(perform(crew::CrewOp::spawn, {{"agent", "codex"}, {"task", "x"}}, panes[0]).text,
              "This workspace already has 12 agents, the most a workspace holds. Dismiss one that is done first.");
}

TEST_F(CrewRequestTest, APresetsSecondAgentStartsInItsOwnWorktree) {
    GitRepoFixture repo;
    repo.write("README", "hello\n");
    repo.commitAll("first");
    PresetLaunchPlan plan;
    plan.name = "Team";
    plan.cwd = repo.pathString();
    plan.panes = {{PaneKind::terminal, "claude", "lead", false}, {PaneKind::terminal, "codex", "helper", false}};
    model->launchPreset(plan);
    const auto panes = model->tabs().back()->allLeafIDs();
    ASSERT_EQ(panes.size(), 2u);
    EXPECT_EQ(crew().member(panes[0])->role, CrewRole::orchestrator);
    const auto worker = crew().member(panes[1]);
    ASSERT_EQ(worker->role, CrewRole::worker);
    ASSERT_TRUE(waitUntil([&] { return crew().member(panes[1])->worktree.has_value() && session(panes[1]).isShellRunning(); }));
    EXPECT_EQ(session(panes[1]).workingDirectory(), crew().member(panes[1])->worktree->path);
    EXPECT_EQ(session(panes[0]).workingDirectory(), repo.pathString());
}

namespace {

// What a spawn's answer says after its first sentence, by the worker's checkout and the settings.
std::string spawnEnding(const std::string& name, bool autoDelivery, bool unattended) {
    std::string text = " The task is handed over as soon as its session is up. " + name;
    text += autoDelivery ? " reports back to you with a message, and Kelvra tells you if it stops without one."
                         : " reports with a message, and the person decides when it is handed to you. Go on with "
                           "your own work: don't wait or poll for it.";
    if (!unattended)
        text += " It asks a person before running tools, like you do.";
    return text;
}

const std::string kSharesFolder = " It shares your working directory (no worktree: this folder is not a git repository "
                                  "with a commit, or worktrees are switched off in Kelvra).";

struct SpawnRow {
    std::string name;
    bool inRepository;
    std::string orchestratorCommand;
    bool autoDelivery;
    bool unattended; // the worker's expected launch
};

} // namespace

class CrewSpawnTest : public CrewRequestTest {
public:
    CrewSpawnTest() {
        repo.write("README", "hello\n");
        repo.commitAll("first");
    }
    // The orchestrator's seat, launched with `command`.
    std::string lead(const Uuid& pane, const std::string& command = "claude") {
        crew().agentLaunched(pane, CLIAgent::claude, command);
        crew().runtimeRecord(pane).pendingUntil = now() + std::chrono::hours(24);
        return crew().member(pane)->name;
    }
    // The pane of the workspace that is not among `known`.
    std::optional<Uuid> newPane(const std::vector<Uuid>& known) const {
        const auto workspace = model->workspaceTab(known.front());
        for (const Uuid& pane : workspace->allLeafIDs())
            if (std::find(known.begin(), known.end(), pane) == known.end())
                return pane;
        return std::nullopt;
    }
    void setAutoDelivery(bool on) {
        AppSettings settings = model->settings();
        settings.crewAutoDelivery = on;
        model->setSettings(settings);
    }
    // git stops in the post-checkout hook of every worktree it adds until release() is called.
    void holdWorktreeCreation() {
        const auto hook = repo.write(".git/hooks/post-checkout",
                                     "#!/bin/sh\n: > " + quoted((marks.path() / "held").string()) +
                                         "\ni=0\nwhile [ ! -e " + quoted((marks.path() / "release").string()) +
                                         " ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n");
        std::filesystem::permissions(hook, std::filesystem::perms::owner_all);
    }
    static std::string gemini() { return std::string(CLIAgent(CLIAgent::gemini).displayName()); }
    bool isHeld() const { return std::filesystem::exists(marks.path() / "held"); }
    // An orchestrator in the repository asks for a worker whose worktree git holds back.
    struct HeldSpawn {
        std::filesystem::path out; // the crew tool's answer, once it came
        Uuid pane;                 // the worker's
    };
    HeldSpawn spawnHeld() {
        holdWorktreeCreation();
        const auto panes = openWorkspace(1, repo.pathString());
        lead(panes[0]);
        const auto out = start(panes[0], "spawn gemini " + quoted("Write the parser tests"));
        EXPECT_TRUE(waitUntil([&] { return isHeld(); }));
        const auto pane = newPane(panes);
        if (!pane)
            throw std::runtime_error("no pane was opened for the worker");
        return {out, *pane};
    }
    void release() const { std::ofstream(marks.path() / "release").put('\n'); }

    GitRepoFixture repo;
    TempDir marks{"kelvra-marks"};
};

class CrewSpawnAnswers : public CrewSpawnTest, public testing::WithParamInterface<SpawnRow> {};

TEST_P(CrewSpawnAnswers, StartsTheWorkerAndWordsTheAnswer) {
    const SpawnRow& row = GetParam();
    setAutoDelivery(row.autoDelivery);
    const auto panes = openWorkspace(1, row.inRepository ? repo.pathString() : workFolder().string());
    lead(panes[0], row.orchestratorCommand);

    const Answer answer = tool(panes[0], "spawn gemini " + quoted("Write the parser tests"));
    const auto pane = newPane(panes);
    ASSERT_TRUE(pane) << answer.output;
    const auto worker = crew().member(*pane);
    ASSERT_TRUE(worker) << answer.output;
    EXPECT_EQ(worker->role, CrewRole::worker);
    EXPECT_EQ(worker->task, "Write the parser tests");
    ASSERT_EQ(worker->worktree.has_value(), row.inRepository);
    std::string expected = "Started " + worker->name + " (" + gemini() + ") as a worker.";
    expected += worker->worktree ? " It has its own worktree, " + worker->worktree->path + ", on branch " +
                                       worker->worktree->branch + ", forked from your commit " +
                                       worker->worktree->baseCommit.substr(0, 8) + "."
                                 : kSharesFolder;
    EXPECT_EQ(answer.status, 0);
    EXPECT_EQ(answer.output, expected + spawnEnding(worker->name, row.autoDelivery, row.unattended) + "\n");

    if (worker->worktree) {
        const auto caller = crew().resolveCaller(std::nullopt, pane->toString(), token(*pane));
        ASSERT_TRUE(caller);
        EXPECT_NE(crew().whoami(*caller).text.find("\nYour worktree: " + worker->worktree->path + " on branch " +
                                                   worker->worktree->branch + ", forked from " +
                                                   worker->worktree->baseCommit.substr(0, 8) +
                                                   ". Primary checkout: " + worker->worktree->repoRoot + "\n"),
                  std::string::npos)
            << crew().whoami(*caller).text;
    }
    // The worker's agent starts in its pane, in its worktree, as unattended as its orchestrator.
    ASSERT_TRUE(waitForRecord("gemini"));
    // The fake agent writes one line per argument, an empty one when it got none.
    EXPECT_EQ(recorded("gemini", "args"), std::vector<std::string>{row.unattended ? "--yolo" : ""});
    EXPECT_EQ(session(*pane).workingDirectory(), worker->worktree ? worker->worktree->path : workFolder().string());
    // Beside the orchestrator, glowing, without taking the focus.
    const auto workspace = model->workspaceTab(panes[0]);
    EXPECT_EQ(workspace->paneTabs().size(), 1u);
    EXPECT_EQ(workspace->focusedPaneID(), panes[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Workers, CrewSpawnAnswers,
    testing::Values(SpawnRow{"OwnWorktreeAskingForApprovals", true, "claude", false, false},
                    SpawnRow{"SharedFolderUnattendedLikeItsOrchestrator", false,
                             "claude --dangerously-skip-permissions", true, true}),
    [](const testing::TestParamInfo<SpawnRow>& info) { return info.param.name; });

TEST_F(CrewSpawnTest, TheAnswerComesWhenTheWaitEndsWhileTheWorktreeIsStillPrepared) {
    const HeldSpawn held = spawnHeld();
    const std::filesystem::path out = held.out;
    const Uuid pane = held.pane;
    EXPECT_TRUE(crew().isPreparingWorktree(pane));

    advance(CrewModel::spawnWait - std::chrono::seconds(1));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(hasAnswered(out));
    advance(std::chrono::seconds(1));
    const Answer answer = finish(out);
    const std::string name = crew().member(pane)->name;
    EXPECT_EQ(answer.status, 0);
    EXPECT_EQ(answer.output, "Started " + name + " (" + gemini() + ") as a worker. Its worktree is still being prepared; "
                                                 "list_agents shows it once it is ready." +
                                 spawnEnding(name, false, false) + "\n");

    release();
    ASSERT_TRUE(waitUntil([&] { return crew().member(pane) && crew().member(pane)->worktree; }));
    EXPECT_TRUE(waitUntil([&] { return session(pane).isShellRunning(); }));
    EXPECT_EQ(session(pane).workingDirectory(), crew().member(pane)->worktree->path);
}

TEST_F(CrewSpawnTest, AWorkerWhosePaneClosesWhileItIsPreparedWasNeverStarted) {
    const HeldSpawn held = spawnHeld();
    const std::filesystem::path out = held.out;
    const Uuid pane = held.pane;
    model->closePane(pane);
    const Answer answer = finish(out);
    EXPECT_EQ(answer.status, 1);
    EXPECT_NE(answer.output.find("The new agent's pane was closed before it started."), std::string::npos)
        << answer.output;

    // The worktree git goes on to make is nobody's: it goes again.
    release();
    const auto folder = repo.path() / ".worktree";
    EXPECT_TRUE(waitUntil([&] {
        std::error_code error;
        return (!std::filesystem::exists(folder) || std::filesystem::is_empty(folder, error)) &&
               repo.git({"branch", "--list", "kelvra/*"}).empty();
    }));
}

} // namespace kelvra::test
