#include "TerminalPaneFixture.h"
#include "TranscriptFiles.h"

#include "AI/PromptImprover.h"
#include "Memory/MemoryModel.h"
#include "memory-kit/MemoryPaths.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtWait.h"
#include "support/TestEnvironment.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <iostream>

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::waitUntil;

// Real panes whose programs are the pty helper's full-screen program, started as "editor" (no
// agent), "claude" or "codex" (agents, as the tracker recognises them).
class MemoryCapture : public test::TerminalPaneTest {
protected:
    MemoryCapture() {
        for (const char* name : {"editor", "claude", "codex"}) {
            const auto script = tools.write(name, std::string("#!/bin/sh\nexec '") + KELVRA_PTY_HELPER + "' screen \"$*\"\n");
            fs::permissions(script, fs::perms::owner_all);
        }
        ::setenv("PATH", (tools.path().string() + ":" + std::getenv("PATH")).c_str(), 1);
    }

    MemoryModel& memory() { return model->memory(); }
    void setSettings(const std::function<void(AppSettings&)>& edit) {
        AppSettings settings = model->settings();
        edit(settings);
        model->setSettings(std::move(settings));
    }
    // Starts `command` (a program above and its screen text) in the pane's shell and waits for its
    // screen.
    void launch(const Uuid& pane, const std::string& command, std::optional<CLIAgent> agent) {
        session(pane).submit(command);
        ASSERT_TRUE(waitUntil([&] {
            const auto text = session(pane).fullScreenProgramText();
            return text && text->find(command.substr(command.find(' ') + 1)) != std::string::npos &&
                   tracker(pane).agent() == agent;
        })) << command << " text " << session(pane).fullScreenProgramText().value_or("<none>") << " agent "
            << (tracker(pane).agent() ? tracker(pane).agent()->rawValue() : "none");
    }
    void quit(const Uuid& pane) {
        session(pane).sendRaw("quit\r");
        ASSERT_TRUE(waitUntil([&] { return !session(pane).fullScreenProgramText() && !tracker(pane).agent(); }));
    }
    void redraw(const Uuid& pane, const std::string& text) {
        session(pane).sendRaw(text + "\r");
        ASSERT_TRUE(waitUntil([&] {
            auto shown = session(pane).fullScreenProgramText();
            if (shown)
                std::erase(*shown, '\n');
            return shown && shown->find(text) != std::string::npos;
        }));
    }
    fs::path sessionsRoot() const { return MemoryModel::sessionsRootDirectory(); }
    std::string idPrefix(const Uuid& pane) const {
        std::string prefix = pane.toString().substr(0, 8);
        for (char& c : prefix)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return prefix;
    }

    test::TempDir tools{"kelvra-screens"};
};

TEST_F(MemoryCapture, JournalsAFullScreenProgramAndSealsItWithTheLastScreenOnClose) {
    const Uuid pane = openPane();
    waitForShell(pane);
    model->startMemory();
    EXPECT_TRUE(memory().recordingPaneIDs().empty());
    launch(pane, "editor first screen", std::nullopt);
    advance(2s);
    EXPECT_EQ(memory().recordingPaneIDs(), std::unordered_set<Uuid>{pane});
    const auto journal = memory().journalOf(pane);
    ASSERT_TRUE(journal);
    // Outside a repository, in the folder of "Terminal program".
    EXPECT_EQ(journal->parent_path(), sessionsRoot() / "no-repo" / "terminal-program");
    const std::string header = test::readFile(*journal);
    EXPECT_NE(header.find(workFolder().string()), std::string::npos) << header;
    redraw(pane, "second screen");
    advance(2s);
    model->closePane(pane);
    EXPECT_TRUE(memory().recordingPaneIDs().empty());
    EXPECT_FALSE(memory().journalOf(pane));
    const std::string sealed = test::readFile(*journal);
    EXPECT_NE(sealed.find("second screen"), std::string::npos) << sealed;
    EXPECT_NE(sealed.find("=== sealed "), std::string::npos) << sealed;
}

TEST_F(MemoryCapture, ClosingAPaneWithoutAFullScreenProgramSealsWithItsOutput) {
    const Uuid pane = openPane();
    waitForShell(pane);
    model->startMemory();
    launch(pane, "editor on screen", std::nullopt);
    advance(2s);
    quit(pane);
    run(pane, "echo output-marker");
    advance(2s);
    // Left the alternate screen: no longer recorded, but the journal stays open.
    EXPECT_TRUE(memory().recordingPaneIDs().empty());
    const auto journal = memory().journalOf(pane);
    ASSERT_TRUE(journal);
    ASSERT_TRUE(waitUntil([&] { return session(pane).copyOutputText(400).find("output-marker") != std::string::npos; }));
    model->closePane(pane);
    const std::string sealed = test::readFile(*journal);
    EXPECT_NE(sealed.find("output-marker"), std::string::npos) << sealed;
}

TEST_F(MemoryCapture, AnAgentChangeSealsTheJournalAndOpensTheNextInTheSamePass) {
    const Uuid pane = openPane();
    waitForShell(pane);
    setSettings([](AppSettings& s) { s.memoryRecycleNudgeEnabled = false; });
    model->startMemory();
    launch(pane, "claude agent ui", CLIAgent::claude);
    memory().start(); // a pass now, within the same second
    const auto first = memory().journalOf(pane);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parent_path().filename(), "claude-code");
    quit(pane);
    launch(pane, "editor plain", std::nullopt);
    memory().start();
    const auto second = memory().journalOf(pane);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->parent_path().filename(), "terminal-program");
    EXPECT_NE(test::readFile(*first).find("=== sealed "), std::string::npos);
    EXPECT_EQ(test::readFile(*second).find("=== sealed "), std::string::npos);
    // A new journal of the same pane part within the same second carries the id prefix.
    memory().sealAll();
    memory().start();
    const auto third = memory().journalOf(pane);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->filename().string(), second->stem().string() + "-" + idPrefix(pane) + ".log");
}

TEST_F(MemoryCapture, CaptureOffClearsThePublishedValuesAndKeepsJournalsOpen) {
    const Uuid pane = openPane();
    waitForShell(pane);
    model->startMemory();
    launch(pane, "editor kept", std::nullopt);
    advance(2s);
    const auto journal = memory().journalOf(pane);
    ASSERT_TRUE(journal);
    int recordingChanges = 0;
    QObject::connect(&memory(), &MemoryModel::recordingPaneIDsChanged, [&] { ++recordingChanges; });
    setSettings([](AppSettings& s) { s.memoryEnabled = false; });
    EXPECT_TRUE(memory().recordingPaneIDs().empty());
    EXPECT_EQ(memory().capturePeriod(), std::nullopt);
    EXPECT_EQ(memory().journalOf(pane), journal);
    advance(10s);
    EXPECT_TRUE(memory().recordingPaneIDs().empty());
    setSettings([](AppSettings& s) { s.memoryEnabled = true; });
    EXPECT_EQ(memory().journalOf(pane), journal);
    EXPECT_EQ(memory().recordingPaneIDs(), std::unordered_set<Uuid>{pane});
    // Off, then on; unchanged passes publish nothing more.
    advance(6s);
    EXPECT_EQ(recordingChanges, 2);
}

TEST_F(MemoryCapture, RunsAtThePeriodTheSettingsAsk) {
    for (const auto& [seconds, period] : std::vector<std::pair<std::int64_t, std::chrono::milliseconds>>{
             {1, 1s}, {5, 5s}, {3, 2s}, {0, 2s}, {2, 2s}}) {
        setSettings([value = seconds](AppSettings& s) { s.memoryCaptureSeconds = value; });
        model->startMemory();
        EXPECT_EQ(memory().capturePeriod(), period) << seconds;
        const auto passes = memory().capturePasses();
        advance(period - 1ms);
        EXPECT_EQ(memory().capturePasses(), passes) << seconds;
        advance(1ms);
        EXPECT_EQ(memory().capturePasses(), passes + 1) << seconds;
    }
}

TEST_F(MemoryCapture, TerminationSealsEveryJournalWithoutDistilling) {
    test::LoopbackHttpServer server;
    setSettings([&](AppSettings& s) {
        s.aiBackend = AIBackend::local;
        s.openAIBaseURL = server.baseURL();
    });
    const Uuid one = openPane();
    const Uuid two = openPane();
    waitForShell(one);
    waitForShell(two);
    model->startMemory();
    launch(one, "editor one", std::nullopt);
    launch(two, "editor two", std::nullopt);
    advance(2s);
    const auto journals = std::vector{*memory().journalOf(one), *memory().journalOf(two)};
    ASSERT_EQ(MemoryModel::registry(), std::vector<MemoryModel*>{&memory()});
    for (MemoryModel* live : MemoryModel::registry())
        live->sealAll();
    EXPECT_TRUE(memory().recordingPaneIDs().empty());
    for (const auto& journal : journals)
        EXPECT_NE(test::readFile(journal).find("=== sealed "), std::string::npos);
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(MemoryCapture, ClosingWithDistillationOffWritesNoSummary) {
    test::LoopbackHttpServer server;
    setSettings([&](AppSettings& s) {
        s.aiBackend = AIBackend::local;
        s.openAIBaseURL = server.baseURL();
        s.memoryDistillOnClose = false;
    });
    const Uuid pane = openPane();
    waitForShell(pane);
    model->startMemory();
    launch(pane, "editor distil-off", std::nullopt);
    redraw(pane, std::string(300, 'z'));
    advance(2s);
    const auto journal = memory().journalOf(pane);
    ASSERT_TRUE(journal);
    model->closePane(pane);
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(fs::exists(memory::SessionArchiveIndex::summaryURL(*journal)));
}

TEST_F(MemoryCapture, EstimatesOnlyAClaudePaneAloneInItsFolderAndHonoursTheRecycleCutoff) {
    const Uuid pane = openPane();
    waitForShell(pane);
    test::writeClaudeTranscript(session(pane).hostWorkingDirectory(), 42, now());
    model->startMemory();
    launch(pane, "claude working", CLIAgent::claude);
    advance(2s);
    ASSERT_TRUE(memory().contextEstimates().contains(pane));
    EXPECT_EQ(memory().contextEstimates().at(pane).tokens, 42);
    EXPECT_EQ(memory().recordingPaneIDs(), std::unordered_set<Uuid>{pane});

    // The clear command went in after that reply: no estimate until a newer one is written.
    memory().setRecycleCutoff(pane, now());
    advance(2s);
    EXPECT_FALSE(memory().contextEstimates().contains(pane));
    advance(10s);
    test::writeClaudeTranscript(session(pane).hostWorkingDirectory(), 7, now() + 1s);
    advance(10s); // the probe's slot for the folder answers for 10 s
    ASSERT_TRUE(memory().contextEstimates().contains(pane));
    EXPECT_EQ(memory().contextEstimates().at(pane).tokens, 7);

    // A second Claude Code pane in the same folder: neither can be told apart.
    const Uuid other = openPane();
    waitForShell(other);
    launch(other, "claude twin", CLIAgent::claude);
    advance(2s);
    EXPECT_TRUE(memory().contextEstimates().empty());
    EXPECT_EQ(memory().recordingPaneIDs(), (std::unordered_set<Uuid>{pane, other}));
}

// The summary lands where kelvra-memory-mcp looks: its session recall, run in the repository,
// names the session and quotes the summary.
TEST_F(MemoryCapture, TheMemoryToolRecallsASessionDistilledOnClose) {
    test::LoopbackHttpServer server;
    server.setHandler([](const auto&) {
        return test::LoopbackHttpServer::Response::json(
            {{"choices", {{{"message", {{"content", "## Goal\nRecall proof 7731"}}}}}}});
    });
    setSettings([&](AppSettings& s) {
        s.aiBackend = AIBackend::local;
        s.openAIBaseURL = server.baseURL();
    });
    const fs::path repo = workFolder() / "repo";
    fs::create_directories(repo / ".git");
    test::PaneOptions options;
    options.workingDirectory = repo.string();
    const Uuid pane = openPane(std::move(options));
    waitForShell(pane);
    model->startMemory();
    launch(pane, "codex building the parser", CLIAgent::codex);
    redraw(pane, "parser-" + std::string(400, 'w') + "-done");
    advance(2s);
    const auto journal = memory().journalOf(pane);
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->parent_path().parent_path().filename(), memory::MemoryPaths::repoKey(repo.string()));
    model->closePane(pane);
    const fs::path summary = memory::SessionArchiveIndex::summaryURL(*journal);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(summary); }))
        << memory().lastDistillError().value_or("no error") << " requests " << server.requests().size() << " provider "
        << PromptImprover::makeProvider(model->settings()).has_value() << test::readFile(*journal);
    EXPECT_EQ(memory().recentSessions(repo.string(), 5).size(), 1u);

    const std::string requests =
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})"
        "\n"
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
        "\n"
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"session_recall","arguments":{}}})"
        "\n";
    const fs::path input = workFolder() / "requests.jsonl";
    std::ofstream(input) << requests;
    const std::string command = "cd '" + repo.string() + "' && '" + KELVRA_MEMORY_TOOL + "' --sessions '" +
                                sessionsRoot().string() + "' < '" + input.string() + "'";
    FILE* tool = ::popen(command.c_str(), "r");
    ASSERT_TRUE(tool);
    std::string output;
    char buffer[4096];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, tool)) > 0;)
        output.append(buffer, count);
    ::pclose(tool);
    EXPECT_NE(output.find("Recall proof 7731"), std::string::npos) << output;
    EXPECT_NE(output.find(journal->stem().string()), std::string::npos) << output;
}

} // namespace
} // namespace kelvra
