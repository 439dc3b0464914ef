#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include <QString>
#include <QTextBoundaryFinder>
#include <nlohmann/json.hpp>

#include "AI/CommitMessageGenerator.h"
#include "AI/ProviderError.h"
#include "Settings/AppSettings.h"
#include "support/GitCommandTrace.h"
#include "support/GitRepoFixture.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"
#include "RowPrinter.h"
#include "Workspaces/RowName.h"

namespace kelvra {
namespace {

using test::PrintTo;

using test::LoopbackHttpServer;
using Json = nlohmann::json;

// The first characters of a text as Qt counts them, a count independent of the one under test.
std::string firstCharacters(const std::string& text, int count) {
    const QString whole = QString::fromStdString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, whole);
    qsizetype end = 0;
    for (int i = 0; i < count && end >= 0; ++i)
        end = finder.toNextBoundary();
    return end < 0 ? text : whole.left(end).toStdString();
}

class CommitGenerate : public testing::Test {
protected:
    CommitGenerate() {
        ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    }

    test::TaskOutcome<std::string> generate(const std::string& draft, const AppSettings& settings) {
        return test::awaitOutcome(CommitMessageGenerator::generate(m_repo.pathString(), draft, settings));
    }

    test::GitRepoFixture m_repo;
    LoopbackHttpServer m_server;
};

// A whole generation through each dialect: the provider from the settings, then from the
// environment.
struct DialectRow {
    std::string name;
    std::function<AppSettings(const std::string& serverURL)> configure;
    std::string expectedPath;
    std::string keyHeader;
    std::optional<std::string> expectedKey;
    std::string expectedModel;
    bool anthropic;
    std::string answer;
    std::string expectedMessage;
};

class CommitGenerateDialect : public CommitGenerate, public testing::WithParamInterface<DialectRow> {};

Json replyOf(bool anthropic, const std::string& text) {
    if (anthropic)
        return {{"content", {{{"type", "text"}, {"text", text}}}}};
    return {{"choices", {{{"message", {{"role", "assistant"}, {"content", text}}}}}}};
}

TEST_P(CommitGenerateDialect, SendsTheContextAndReturnsTheCleanedAnswer) {
    const DialectRow& row = GetParam();
    m_repo.commitFile("notes.txt", "first\n", "docs: start notes");
    // A tracked change far past the diff cut, in characters of several bytes each.
    std::string lines;
    for (int i = 0; i < 1500; ++i)
        lines += "line " + std::to_string(i) + " caf\x65\xCC\x81 \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\n";
    m_repo.write("notes.txt", lines);
    m_repo.write("fresh.txt", "brand new\n");
    m_server.enqueue(LoopbackHttpServer::Response::json(replyOf(row.anthropic, row.answer)));

    const auto outcome = generate("  tidy the notes ", row.configure(m_server.baseURL()));
    ASSERT_EQ(outcome.error, std::nullopt);
    EXPECT_EQ(outcome.value, row.expectedMessage);

    ASSERT_EQ(m_server.requests().size(), 1u);
    const auto& request = m_server.requests().front();
    EXPECT_EQ(request.path, row.expectedPath);
    EXPECT_EQ(request.header(row.keyHeader), row.expectedKey);
    const Json body = request.json();
    EXPECT_EQ(body["model"], row.expectedModel);

    const std::string system = CommitMessageGenerator::systemInstruction("tidy the notes");
    const std::string fullDiff = m_repo.tryGit({"diff", "HEAD"}).output;
    ASSERT_GT(fullDiff.size(), 16000u * 2);
    const std::string expectedUser =
        "Recent commit subjects (style reference only):\ndocs: start notes\n\n"
        "User's rough description (the intent to preserve):\ntidy the notes\n\n"
        "Diff of tracked changes:\n" +
        firstCharacters(fullDiff, 16000) + "\n\nUntracked (new) files:\nfresh.txt\n\nContents of new files:\n" +
        m_repo.tryGit({"diff", "--no-index", "--", "/dev/null", "fresh.txt"}).output;
    if (row.anthropic) {
        EXPECT_EQ(body["system"], system);
        EXPECT_EQ(body["messages"], Json::parse(Json::array({{{"role", "user"}, {"content", expectedUser}}}).dump()));
        EXPECT_EQ(body["max_tokens"], 4096);
    } else {
        EXPECT_EQ(body["messages"], Json::array({{{"role", "system"}, {"content", system}},
                                                 {{"role", "user"}, {"content", expectedUser}}}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommitGenerateDialect,
    testing::Values(
        DialectRow{"SettingsLocalServer",
                   [](const std::string& url) {
                       ::setenv("ANTHROPIC_API_KEY", "sk-ant-unused", 1);
                       AppSettings settings;
                       settings.aiBackend = AIBackend::local;
                       settings.openAIBaseURL = url + "/v1/";
                       settings.openAIAPIKey = " sk-settings ";
                       settings.localAIModel = "local-coder";
                       return settings;
                   },
                   "/v1/chat/completions", "Authorization", "Bearer sk-settings", "local-coder", false,
                   "```text\nchore: tidy notes\n\n- number every line\n```", "chore: tidy notes\n\n- number every line"},
        DialectRow{"EnvironmentAnthropic",
                   [](const std::string& url) {
                       ::setenv("ANTHROPIC_BASE_URL", url.c_str(), 1);
                       ::setenv("ANTHROPIC_API_KEY", "sk-ant", 1);
                       ::setenv("ANTHROPIC_MODEL", "claude-x", 1);
                       return AppSettings{};
                   },
                   "/v1/messages", "x-api-key", "sk-ant", "claude-x", true, "\"docs: tidy notes\"", "docs: tidy notes"},
        DialectRow{"EnvironmentOpenAIWithoutKey",
                   [](const std::string& url) {
                       ::setenv("OPENAI_BASE_URL", (url + "/chat/completions").c_str(), 1);
                       return AppSettings{};
                   },
                   "/chat/completions", "Authorization", std::nullopt, "gpt-4o-mini", false, "docs: tidy", "docs: tidy"}),
    [](const auto& row) { return test::rowName(row); });

TEST_F(CommitGenerate, WithoutAnyProviderFailsBeforeAnyGitCommand) {
    m_repo.commitFile("a.txt", "a\n", "Start");
    m_repo.write("a.txt", "b\n");
    const test::GitCommandTrace trace;
    const auto outcome = generate("", AppSettings{});
    EXPECT_EQ(outcome.error, ProviderError::kNotConfiguredText);
    EXPECT_TRUE(trace.commands().empty());
    EXPECT_TRUE(m_server.requests().empty());
}

struct GenerateFailureRow {
    std::string name;
    LoopbackHttpServer::Response response;
    std::string expectedError;
};

class CommitGenerateFailure : public CommitGenerate, public testing::WithParamInterface<GenerateFailureRow> {};

TEST_P(CommitGenerateFailure, ReportsTheTextTheCallerShows) {
    ::setenv("OPENAI_BASE_URL", m_server.baseURL().c_str(), 1);
    m_server.enqueue(GetParam().response);
    const auto outcome = generate("", AppSettings{});
    EXPECT_EQ(outcome.value, std::nullopt);
    EXPECT_EQ(outcome.error, GetParam().expectedError);
    // Nothing changed and no history: the model was asked all the same.
    EXPECT_EQ(m_server.requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommitGenerateFailure,
    testing::Values(
        GenerateFailureRow{"FencesOnly", LoopbackHttpServer::Response::json(replyOf(false, "```\n```")), "Empty model response"},
        GenerateFailureRow{"OnlyWhiteSpace", LoopbackHttpServer::Response::json(replyOf(false, " \n ")), "Empty model response"},
        GenerateFailureRow{"ProviderErrorUnchanged",
                   LoopbackHttpServer::Response::json({{"error", {{"message", "Model not found"}}}}, 404),
                   "Model not found"}),
    [](const auto& row) { return test::rowName(row); });

} // namespace
} // namespace kelvra
