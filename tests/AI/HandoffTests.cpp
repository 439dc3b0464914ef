#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AI/HandoffGenerator.h"
#include "AI/LocalAIProvider.h"
#include "support/GitRepoFixture.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"
#include "support/TempDir.h"
#include "RowPrinter.h"
#include "Workspaces/RowName.h"

namespace kelvra {
namespace {

using test::LoopbackHttpServer;
using test::PrintTo;
using Json = nlohmann::json;

Block block(std::string command, BlockStatus status, const std::vector<std::string>& output = {}) {
    Block made;
    made.command = std::move(command);
    made.status = status;
    for (const std::string& line : output)
        made.outputLines.push_back(StyledLine{StyledRun{line, {}}});
    return made;
}

std::string repeated(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// "e" with a combining acute accent: one character a reader sees, three bytes.
const std::string kAccented = "e\xCC\x81";

struct TranscriptRow {
    std::string name;
    std::vector<Block> blocks;
    std::string expected;
};

class HandoffTranscript : public testing::TestWithParam<TranscriptRow> {};

TEST_P(HandoffTranscript, ListsTheLastCommandsWithOutputAndStatus) {
    EXPECT_EQ(HandoffGenerator::transcript(GetParam().blocks), GetParam().expected);
}

std::vector<Block> twentyFiveCommandsAmongBlanks() {
    std::vector<Block> blocks;
    for (int i = 1; i <= 25; ++i) {
        blocks.push_back(block("cmd" + std::to_string(i), BlockStatus::finished(0)));
        if (i >= 22) // blanks among the last commands must not take their places
            blocks.push_back(block(" \t ", BlockStatus::finished(0)));
    }
    return blocks;
}

std::string commandsSixToTwentyFive() {
    std::string text;
    for (int i = 6; i <= 25; ++i)
        text += (i > 6 ? "\n\n$ cmd" : "$ cmd") + std::to_string(i) + "\n[ok]";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HandoffTranscript,
    testing::Values(
        TranscriptRow{"NoBlocks", {}, "(no commands yet)"},
        TranscriptRow{"OnlyBlankCommands", {block("  ", BlockStatus::finished(0)), block("\t", BlockStatus::running())},
                      "(no commands yet)"},
        TranscriptRow{"LastTwentyCountedAfterSkippingBlanks", twentyFiveCommandsAmongBlanks(), commandsSixToTwentyFive()},
        TranscriptRow{"StatusLines",
                      {block("sleep 9", BlockStatus::running()), block("top", BlockStatus::cancelled()),
                       block("true", BlockStatus::finished(0)), block("nope", BlockStatus::finished(127), {"nope: not found"})},
                      "$ sleep 9\n[running]\n\n$ top\n[cancelled]\n\n$ true\n[ok]\n\n$ nope\nnope: not found\n[exit 127]"},
        TranscriptRow{"CommandKeptUntrimmed", {block("  ls -la ", BlockStatus::finished(0), {"a", "b"})},
                      "$   ls -la \na\nb\n[ok]"},
        TranscriptRow{"OutputOfExactlyTheLimitStaysWhole",
                      {block("cat", BlockStatus::finished(0), {repeated(kAccented, 2000)})},
                      "$ cat\n" + repeated(kAccented, 2000) + "\n[ok]"},
        TranscriptRow{"LongerOutputIsCutInCharacters",
                      {block("cat", BlockStatus::finished(1), {repeated(kAccented, 1999), "xy"})},
                      "$ cat\n" + repeated(kAccented, 1999) + "\n\n\u2026(output truncated)\u2026\n[exit 1]"}),
    [](const auto& row) { return test::rowName(row); });

std::string expectedBrief(const std::string& name, const std::string& environment, const std::string& transcript) {
    return "# Handoff to " + name + "\n\nYou are " + name +
           ", picking up an in-progress coding session from another agent. Read the context below, then continue the "
           "work. Confirm before any destructive change.\n\n## Environment\n" +
           environment + "\n\n## Recent terminal commands\n```\n" + transcript + "\n```";
}

class HandoffBrief : public testing::Test {
protected:
    HandoffBrief() {
        ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    }
    test::GitRepoFixture m_repo;
    test::TempDir m_plain{"kelvra-handoff"};
};

TEST_F(HandoffBrief, EnvironmentNamesTheBranchTheRepositoryOrNeither) {
    m_repo.commitFile("src/a.txt", "a\n", "Start");
    const std::string sub = (m_repo.path() / "src").string();
    const std::string root = std::filesystem::canonical(m_repo.path()).string();
    const std::string deleted = (m_plain.path() / "gone").string();
    const std::vector<Block> blocks{block("make", BlockStatus::finished(2), {"error"})};
    const std::string transcript = "$ make\nerror\n[exit 2]";

    EXPECT_EQ(HandoffGenerator::buildMarkdown(HandoffTarget::geminiCLI, sub, "feature/x", blocks),
              expectedBrief("Gemini CLI", "- Working directory: `" + sub + "`\n- Git branch: `feature/x`", transcript));
    EXPECT_EQ(HandoffGenerator::buildMarkdown(HandoffTarget::codex, sub, std::nullopt, blocks),
              expectedBrief("Codex", "- Working directory: `" + sub + "`\n- Repository: `" + root + "`", transcript));
    EXPECT_EQ(HandoffGenerator::buildMarkdown(HandoffTarget::cursor, m_plain.path().string(), std::nullopt, {}),
              expectedBrief("Cursor", "- Working directory: `" + m_plain.path().string() + "`", "(no commands yet)"));
    EXPECT_EQ(HandoffGenerator::buildMarkdown(HandoffTarget::openCode, deleted, std::nullopt, {}),
              expectedBrief("OpenCode", "- Working directory: `" + deleted + "`", "(no commands yet)"));
}

TEST(HandoffTargets, HaveTheirOrderTitlesAndRawValues) {
    std::vector<std::string> seen;
    for (HandoffTarget target : allHandoffTargets) {
        seen.push_back(std::string(rawValue(target)) + "=" + std::string(displayName(target)));
        EXPECT_EQ(handoffTargetFromRawValue(rawValue(target)), target);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"claudeCode=Claude Code", "codex=Codex", "geminiCLI=Gemini CLI",
                                              "cursor=Cursor", "openCode=OpenCode"}));
    EXPECT_EQ(handoffTargetFromRawValue("Codex"), std::nullopt);
    EXPECT_EQ(HandoffGenerator::distillSystemPrompt(HandoffTarget::geminiCLI),
              "You are a senior engineer writing a concise handoff so another coding agent (Gemini CLI) can continue "
              "an in-progress session with zero re-explanation. Output GitHub-flavored markdown with these sections: "
              "## Goal, ## Done, ## Not done, ## Pitfalls (failed approaches not to repeat), ## Key decisions, ## "
              "Files changed, ## Next steps. Be specific and terse. Base it ONLY on the provided context; do not "
              "invent details.");
}

class HandoffGenerate : public testing::Test {
protected:
    test::TaskOutcome<HandoffGenerator::Outcome> generate(HandoffTarget target) {
        return test::awaitOutcome(HandoffGenerator::generateAndCopy(
            target, m_dir.path().string(), "main", {block("ls", BlockStatus::finished(0), {"a.txt"})},
            [this](const std::string& text) { m_pasteboard = text; }));
    }
    std::string brief(const std::string& name) const {
        return expectedBrief(name, "- Working directory: `" + m_dir.path().string() + "`\n- Git branch: `main`",
                             "$ ls\na.txt\n[ok]");
    }
    static Json reply(const std::string& text) {
        return {{"choices", {{{"message", {{"role", "assistant"}, {"content", text}}}}}}};
    }

    test::TempDir m_dir{"kelvra-handoff"};
    LoopbackHttpServer m_server;
    std::optional<std::string> m_pasteboard = std::string("before");
};

TEST_F(HandoffGenerate, WithoutProviderCopiesTheRawBrief) {
    const auto outcome = generate(HandoffTarget::codex);
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(*outcome.value,
              (HandoffGenerator::Outcome{
                  "Handoff for Codex copied (raw context \u2014 configure local AI for a summarized handoff)", false}));
    EXPECT_EQ(m_pasteboard, brief("Codex"));
}

TEST_F(HandoffGenerate, CopiesTheTrimmedSummaryAndSendsTheBrief) {
    ::setenv("OPENAI_BASE_URL", (m_server.baseURL() + "/v1").c_str(), 1);
    m_server.enqueue(LoopbackHttpServer::Response::json(reply("\n  ## Goal\nShip it\n\n")));
    const auto outcome = generate(HandoffTarget::geminiCLI);
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(*outcome.value, (HandoffGenerator::Outcome{"Handoff for Gemini CLI copied to clipboard", false}));
    EXPECT_EQ(m_pasteboard, "## Goal\nShip it");

    ASSERT_EQ(m_server.requests().size(), 1u);
    const auto& request = m_server.requests().front();
    EXPECT_EQ(request.path, "/v1/chat/completions");
    EXPECT_EQ(request.json()["messages"],
              Json::array({{{"role", "system"}, {"content", HandoffGenerator::distillSystemPrompt(HandoffTarget::geminiCLI)}},
                           {{"role", "user"},
                            {"content", "Session context to summarize into a handoff:\n\n" + brief("Gemini CLI")}}}));
}

TEST_F(HandoffGenerate, FailuresLeaveThePasteboardAlone) {
    ::setenv("OPENAI_BASE_URL", m_server.baseURL().c_str(), 1);
    m_server.enqueue(LoopbackHttpServer::Response::json(reply(" \n\t ")));
    auto outcome = generate(HandoffTarget::claudeCode);
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(*outcome.value,
              (HandoffGenerator::Outcome{"Handoff generation failed: provider returned an empty response", true}));

    // A failing status: the text is the provider's own description of the same answer.
    const auto failing = LoopbackHttpServer::Response::text("overloaded", 503);
    m_server.enqueue(failing);
    m_server.enqueue(failing);
    const auto direct = test::awaitOutcome(LocalAIProvider::fromEnvironment()->completeOpenAI("s", "u"));
    ASSERT_TRUE(direct.error);
    outcome = generate(HandoffTarget::claudeCode);
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(*outcome.value, (HandoffGenerator::Outcome{"Handoff generation failed: " + *direct.error, true}));
    EXPECT_EQ(m_pasteboard, "before");
}

} // namespace
} // namespace kelvra
