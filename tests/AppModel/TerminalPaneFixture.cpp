#include "TerminalPaneFixture.h"

#include "support/QtWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace kelvra::test {

namespace {

// 2026-01-01T00:00:00Z: trackers compare output times with the model's, both on the manual clock.
constexpr Date kPaneClockStart{std::chrono::seconds(1767225600)};

// Run outside a terminal (the accounts model asking about a login), it answers nothing at once.
constexpr const char* kFakeAgent = R"(#!/bin/sh
[ -t 0 ] || exit 1
name=$(basename "$0")
printf '%s\n' "$@" > "$KELVRA_TEST_RECORDS/$name.args.tmp"
env > "$KELVRA_TEST_RECORDS/$name.env"
mv "$KELVRA_TEST_RECORDS/$name.args.tmp" "$KELVRA_TEST_RECORDS/$name.args"
exec sleep 600
)";

} // namespace

std::string hookEvent(const std::string& event, const std::string& query) {
    std::string body = "{\"v\":1,\"agent\":\"claude\",\"event\":\"" + event + "\"";
    if (!query.empty())
        body += ",\"query\":\"" + query + "\"";
    return "\x1b]777;notify;warp://cli-agent;" + body + "}\x07";
}

TerminalPaneTest::TerminalPaneTest() {
    for (const char* name : {"claude", "codex", "gemini"}) {
        const auto script = agents.write(name, kFakeAgent);
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    const char* path = std::getenv("PATH");
    ::setenv("PATH", (agents.path().string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    ::setenv("KELVRA_TEST_RECORDS", records.path().c_str(), 1);
    ::setenv("KELVRA_TEST_AGENTS", agents.path().c_str(), 1);
    ::setenv("SHELL", "/bin/bash", 1);
    model->setClock([clock = scheduler] { return kPaneClockStart + clock->now(); });
    model->setApplicationActiveProvider([this] { return applicationActive; });
}

void releaseAllTerminals(AppModel& model) {
    std::vector<QPointer<TerminalSession>> sessions;
    std::vector<Uuid> panes;
    for (const auto& [pane, session] : model.terminalSessions()) {
        sessions.emplace_back(session.get());
        panes.push_back(pane);
    }
    for (const Uuid& pane : panes)
        model.releaseTerminal(pane);
    // Released sessions go once control is back in an event loop; a test runs outside one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    waitUntil([&] {
        return std::all_of(sessions.begin(), sessions.end(), [](const auto& session) { return session.isNull(); });
    });
}

TerminalPaneTest::~TerminalPaneTest() {
    releaseAllTerminals(*model);
}

Uuid TerminalPaneTest::openPane(PaneOptions options) {
    const Uuid pane = options.pane.value_or(Uuid::random());
    addWorkspaceOf({{pane}});
    model->registerTerminal(pane, options.workingDirectory.value_or(workFolder().string()), options.launchCommand,
                            options.nativeTerminal, options.isolation, options.accountPins,
                            std::move(options.prelaunch));
    return pane;
}

void TerminalPaneTest::addWorkspaceOf(const std::vector<std::vector<Uuid>>& panesPerTab) {
    std::vector<WorkspaceTab::PaneTab> paneTabs;
    for (const auto& panes : panesPerTab) {
        std::vector<PaneLeaf> leaves;
        for (const Uuid& pane : panes)
            leaves.push_back({pane, PaneKind::terminal, std::nullopt});
        paneTabs.push_back(paneTabOf(leaves));
    }
    model->addWorkspace(workspaceOf(std::move(paneTabs)));
}

TerminalSession& TerminalPaneTest::session(const Uuid& pane) const {
    TerminalSession* found = model->terminalSessions().find(pane);
    if (!found)
        throw std::runtime_error("the pane has no session");
    return *found;
}

CLIAgentSessionTracker& TerminalPaneTest::tracker(const Uuid& pane) const {
    CLIAgentSessionTracker* found = model->agentTrackers().find(pane);
    if (!found)
        throw std::runtime_error("the pane has no tracker");
    return *found;
}

void TerminalPaneTest::waitForShell(const Uuid& pane) const {
    const TerminalSession& shell = session(pane);
    ASSERT_TRUE(waitUntil([&] { return shell.isShellRunning(); })) << "the shell never started";
}

const std::vector<Block>& TerminalPaneTest::run(const Uuid& pane, const std::string& command) const {
    TerminalSession& shell = session(pane);
    const std::size_t before = shell.blocks().size();
    shell.submit(command);
    EXPECT_TRUE(waitUntil([&] { return shell.blocks().size() > before && !shell.currentBlock(); })) << command;
    return shell.blocks();
}

Date TerminalPaneTest::now() const { return kPaneClockStart + scheduler->now(); }

std::vector<std::string> TerminalPaneTest::recorded(const std::string& agent, const std::string& kind) const {
    std::ifstream file(records.path() / (agent + "." + kind));
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

bool TerminalPaneTest::waitForRecord(const std::string& agent) const {
    return waitUntil([&] { return std::filesystem::exists(records.path() / (agent + ".args")); });
}

} // namespace kelvra::test
