#include "Memory/MemoryModel.h"

#include "memory-kit/MemoryText.h"
#include "support/FileMode.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempDir.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using Server = test::LoopbackHttpServer;
using Style = MemoryModel::DistillStyle;

Server::Response openAIReply(const std::string& text) {
    return Server::Response::json({{"choices", {{{"message", {{"role", "assistant"}, {"content", text}}}}}}});
}

class Distill : public testing::Test {
protected:
    LocalAIProvider provider(TaskProvider family = TaskProvider::openAI) const {
        return LocalAIProvider{family, server.baseURL() + (family == TaskProvider::openAI ? "/v1" : ""), "m", "key"};
    }
    void run(const std::string& journalText, Style style = Style::handover,
             std::optional<std::string> repoRoot = "/src/app", TaskProvider family = TaskProvider::openAI) {
        fs::path file = journal;
        dir.write(journal.filename(), journalText);
        QCoro::waitFor(model.distill(file, "Claude Code", std::move(repoRoot), provider(family), style));
    }
    std::string userMessage(std::size_t request = 0) const {
        return server.requests().at(request).json()["messages"].back()["content"];
    }

    test::TempDir dir{"kelvra-distill"};
    fs::path journal = dir.path() / "20240305-140709-api.log";
    fs::path summary = dir.path() / "20240305-140709-api.summary.md";
    Server server;
    MemoryModel model;
};

TEST_F(Distill, SendsTheStylesPromptAndWritesTheTrimmedReplyBesideTheJournal0600) {
    EXPECT_EQ(MemoryModel::handoverPrompt.size(), 600u);
    EXPECT_EQ(memory::MemoryText::characterCount(MemoryModel::handoverPrompt), 598u);
    EXPECT_EQ(MemoryModel::recyclePrompt.size(), 1207u);
    EXPECT_EQ(memory::MemoryText::characterCount(MemoryModel::recyclePrompt), 1199u);
    server.enqueue(openAIReply("\n  ## Goal\nShip it.\n\n"));
    const std::string text(201, 'j');
    run(text);
    ASSERT_EQ(server.requests().size(), 1u);
    const auto& request = server.requests()[0];
    EXPECT_EQ(request.path, "/v1/chat/completions");
    const auto messages = request.json()["messages"];
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]["role"], "system");
    EXPECT_EQ(messages[0]["content"], MemoryModel::handoverPrompt);
    EXPECT_EQ(messages[1]["role"], "user");
    EXPECT_EQ(messages[1]["content"],
              "Agent: Claude Code\nRepository: /src/app\n\nSession journal (oldest first, size-capped):\n\n" + text);
    EXPECT_EQ(test::readFile(summary), "## Goal\nShip it.");
    EXPECT_EQ(test::modeOf(summary), 0600u);
    EXPECT_EQ(model.lastDistillError(), std::nullopt);
}

TEST_F(Distill, LeavesOutTheRepositoryLineOutsideARepositoryAndUsesTheRecyclePrompt) {
    server.enqueue(openAIReply("ok"));
    run(std::string(300, 'r'), Style::recycle, std::nullopt);
    const auto messages = server.requests().at(0).json()["messages"];
    EXPECT_EQ(messages[0]["content"], MemoryModel::recyclePrompt);
    EXPECT_EQ(userMessage(), "Agent: Claude Code\n\nSession journal (oldest first, size-capped):\n\n" + std::string(300, 'r'));
}

// Characters as a reader counts them: "e" with a combining accent is one, and never split.
TEST_F(Distill, SendsTheLastCharactersOfTheStyle) {
    for (const auto& [style, count] : {std::pair{Style::handover, 24000}, std::pair{Style::recycle, 80000}}) {
        std::string accents;
        for (int i = 0; i < count; ++i)
            accents += "e\u0301";
        server.enqueue(openAIReply("ok"));
        run("HEAD\u0301" + accents, style);
        const std::string user = userMessage(server.requests().size() - 1);
        EXPECT_TRUE(user.ends_with("size-capped):\n\n" + accents)) << int(style);
    }
}

TEST_F(Distill, SkipsJournalsOfTwoHundredCharactersOrFewer) {
    std::string accents;
    for (int i = 0; i < 200; ++i)
        accents += "e\u0301"; // 400 code points, 200 characters
    run(accents);
    run("");
    EXPECT_TRUE(server.requests().empty());
    server.enqueue(openAIReply("ok"));
    run(accents + "x");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(Distill, TalksAnthropicMessagesToAnAnthropicProvider) {
    server.enqueue(Server::Response::json({{"content", {{{"type", "text"}, {"text", "brief"}}}}}));
    run(std::string(250, 'a'), Style::handover, "/r", TaskProvider::anthropic);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/v1/messages");
    EXPECT_EQ(test::readFile(summary), "brief");
}

struct FailureRow {
    std::string name;
    Server::Response response;
    std::string error;
};

class DistillFailure : public Distill, public testing::WithParamInterface<FailureRow> {};

TEST_P(DistillFailure, KeepsTheOlderSummaryAndReportsTheError) {
    dir.write(summary.filename(), "older");
    server.enqueue(GetParam().response);
    run(std::string(250, 'a'));
    EXPECT_EQ(test::readFile(summary), "older");
    EXPECT_EQ(model.lastDistillError(), GetParam().error);
    // A later success clears the error.
    server.enqueue(openAIReply("newer"));
    run(std::string(250, 'a'));
    EXPECT_EQ(test::readFile(summary), "newer");
    EXPECT_EQ(model.lastDistillError(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, DistillFailure,
    testing::Values(FailureRow{"HttpError", Server::Response::json({{"error", {{"message", "overloaded"}}}}, 529),
                               "overloaded"},
                    FailureRow{"WhiteSpaceReply", openAIReply(" \n\t "), "Empty model reply"}),
    [](const auto& row) { return row.param.name; });

TEST(MemoryTokenLabel, IsCompact) {
    for (const auto& [tokens, label] : std::vector<std::pair<std::int64_t, std::string>>{
             {999, "0K"}, {182000, "182K"}, {999999, "999K"}, {1000000, "1M"}, {1500000, "1.5M"}, {12400000, "12M"}})
        EXPECT_EQ(MemoryModel::tokenCountLabel(tokens), label) << tokens;
}

} // namespace
} // namespace kelvra
