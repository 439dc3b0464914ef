#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>

#include <QCoro/QCoroTask>

#include "AgentAccounts/AgentAccountProber.h"
#include "Process/ToolSearchPath.h"
#include "core/DataPaths.h"
#include "support/TempDir.h"
#include "support/UnsignedJwt.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using SignIn = AgentAccountStatus::SignIn;
using Output = AgentAccountProber::Output;

AgentAccountStatus proberSignedIn(std::optional<std::string> email, std::optional<std::string> plan,
                                  std::optional<std::string> organization, std::string fingerprint) {
    return {SignIn::signedIn, std::move(email), std::move(plan), std::move(organization),
            std::move(fingerprint)};
}

AgentAccountStatus proberBare(SignIn signIn) {
    return {signIn, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

// --- Claude Code's answer --------------------------------------------------------------------------

struct ClaudeAnswerCase {
    const char* name;
    std::int32_t exitCode;
    std::string stdout;
    AgentAccountStatus status;
};

class ProberClaudeAnswer : public ::testing::TestWithParam<ClaudeAnswerCase> {};

TEST_P(ProberClaudeAnswer, Status) {
    const auto& row = GetParam();
    EXPECT_EQ(AgentAccountProber::parseClaudeStatus({row.exitCode, row.stdout, ""}), row.status);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ProberClaudeAnswer,
    ::testing::Values(
        ClaudeAnswerCase{"LoggedInFalseDespiteSuccess", 0, R"({"loggedIn": false, "email": "a@b.c"})",
                         proberBare(SignIn::signedOut)},
        ClaudeAnswerCase{"NotJsonSucceeded", 0, "Logged in as a@b.c", proberBare(SignIn::signedIn)},
        ClaudeAnswerCase{"NotAnObject", 0, "[true]", proberBare(SignIn::signedIn)},
        ClaudeAnswerCase{"EmptyOutputFailed", 1, "", proberBare(SignIn::signedOut)},
        ClaudeAnswerCase{"EmptyObject", 0, "{}",
                         proberSignedIn(std::nullopt, std::nullopt, std::nullopt, "|")},
        ClaudeAnswerCase{"EmptyObjectFailed", 1, "{}", proberBare(SignIn::signedOut)},
        ClaudeAnswerCase{"MemberWinsOverExitStatus", 1, R"({"loggedIn": true})",
                         proberSignedIn(std::nullopt, std::nullopt, std::nullopt, "|")},
        ClaudeAnswerCase{"NumberOneReadsAsTrue", 1, R"({"loggedIn": 1})",
                         proberSignedIn(std::nullopt, std::nullopt, std::nullopt, "|")},
        ClaudeAnswerCase{"NumberZeroReadsAsFalse", 0, R"({"loggedIn": 0})", proberBare(SignIn::signedOut)},
        ClaudeAnswerCase{"TextIsNoBoolean", 1, R"({"loggedIn": "yes"})", proberBare(SignIn::signedOut)},
        ClaudeAnswerCase{
            "FullAnswer", 0,
            R"({"loggedIn": true, "email": " a@b.c\n", "orgName": " Acme ", "subscriptionType": "max",
                             "loginExpiresAt": "2026-01-01T00:00:00Z"})",
            proberSignedIn("a@b.c", "Max", "Acme", "a@b.c|2026-01-01T00:00:00Z")},
        ClaudeAnswerCase{
            "OrganizationStartingWithTheEmailDropped", 0,
            R"({"email": "a@b.c", "orgName": "a@b.c's Organization", "loginExpiresAt": 1767225600000})",
            proberSignedIn("a@b.c", std::nullopt, std::nullopt, "a@b.c|1767225600000")},
        ClaudeAnswerCase{"BlankEmail", 0, R"({"email": "  ", "loginExpiresAt": 1.5})",
                         proberSignedIn(std::nullopt, std::nullopt, std::nullopt, "|1.5")},
        ClaudeAnswerCase{"ExpiryOfAnotherType", 0, R"({"loginExpiresAt": [1, null]})",
                         proberSignedIn(std::nullopt, std::nullopt, std::nullopt, "|[1,null]")},
        ClaudeAnswerCase{"MistypedMembersDropped", 0,
                         R"({"email": 5, "orgName": true, "subscriptionType": 3})",
                         proberSignedIn(std::nullopt, std::nullopt, std::nullopt, "|")}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ProberClaudeFingerprint, ChangesWithTheLoginExpiry) {
    const auto first =
        AgentAccountProber::parseClaudeStatus({0, R"({"email": "a@b.c", "loginExpiresAt": 1})", ""});
    const auto renewed =
        AgentAccountProber::parseClaudeStatus({0, R"({"email": "a@b.c", "loginExpiresAt": 2})", ""});
    EXPECT_NE(first.loginFingerprint, renewed.loginFingerprint);
}

// --- Codex's answer and auth.json ------------------------------------------------------------------

struct CodexAnswerCase {
    const char* name;
    std::int32_t exitCode;
    std::optional<std::string> authJson; // written with the modification time 1700000000.25
    AgentAccountStatus status;
};

class ProberCodexAnswer : public ::testing::TestWithParam<CodexAnswerCase> {};

TEST_P(ProberCodexAnswer, Status) {
    const auto& row = GetParam();
    test::TempDir home;
    if (row.authJson) {
        const auto file = home.write("auth.json", *row.authJson);
        const timespec times[2] = {{1700000000, 250000000}, {1700000000, 250000000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }
    EXPECT_EQ(AgentAccountProber::codexStatus({row.exitCode, "Logged in", ""}, home.path().string()),
              row.status);
}

const std::string kProberCodexToken =
    test::unsignedJwt({{"https://api.openai.com/profile", {{"email", "c@d.e"}}},
                       {"https://api.openai.com/auth", {{"chatgpt_plan_type", "prolite"}}}});

INSTANTIATE_TEST_SUITE_P(
    Answers, ProberCodexAnswer,
    ::testing::Values(
        CodexAnswerCase{"NoAuthFile", 0, std::nullopt,
                        proberSignedIn(std::nullopt, std::nullopt, std::nullopt, "|0.0")},
        CodexAnswerCase{"AccessToken", 0, R"({"tokens": {"access_token": ")" + kProberCodexToken + R"("}})",
                        proberSignedIn("c@d.e", "Pro 5x", std::nullopt, "c@d.e|1700000000.25")},
        CodexAnswerCase{"ApiKeyOnly", 0, R"({"OPENAI_API_KEY": "sk-x"})",
                        proberSignedIn(std::nullopt, "API key", std::nullopt, "|1700000000.25")},
        CodexAnswerCase{"UnreadableCredentials", 0, "not json",
                        proberSignedIn(std::nullopt, std::nullopt, std::nullopt, "|1700000000.25")},
        CodexAnswerCase{"FailedEvenWithAuthFile", 1, R"({"OPENAI_API_KEY": "sk-x"})",
                        proberBare(SignIn::signedOut)}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ProberCodexFingerprint, WholeSecondsKeepAFraction) {
    test::TempDir home;
    const auto file = home.write("auth.json", "{}");
    const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(AgentAccountProber::codexStatus({0, "", ""}, home.path().string()).loginFingerprint,
              "|1700000000.0");
}

// --- the probe environment -------------------------------------------------------------------------

struct ProbeEnvironmentCase {
    const char* name;
    AgentAccountKind kind;
    AgentAccountProber::Environment expected;
};

const AgentAccountProber::Environment kProberBaseEnvironment{{"ANTHROPIC_AUTH_TOKEN", "t"},
                                                             {"CLAUDE_CODE_OAUTH_TOKEN", "t"},
                                                             {"ANTHROPIC_PROFILE", "p"},
                                                             {"CLAUDE_SECURESTORAGE_CONFIG_DIR", "d"},
                                                             {"ANTHROPIC_API_KEY", "k"},
                                                             {"CODEX_ACCESS_TOKEN", "t"},
                                                             {"OPENAI_FEDERATION_RULE_ID", "r"},
                                                             {"OPENAI_IDENTITY_TOKEN_FILE", "f"},
                                                             {"KELVRA_MANAGED_CLAUDE_CONFIG_DIR", "/m"},
                                                             {"KELVRA_MANAGED_CODEX_HOME", "/m"},
                                                             {"CLAUDECODE", "1"},
                                                             {"CLAUDE_CONFIG_DIR", "/inherited/claude"},
                                                             {"CODEX_HOME", "/inherited/codex"},
                                                             {"PATH", "/bin"}};

class ProbeEnvironment : public ::testing::TestWithParam<ProbeEnvironmentCase> {};

TEST_P(ProbeEnvironment, SeesOnlyTheAccountFolder) {
    EXPECT_EQ(AgentAccountProber::environment(GetParam().kind, "/accounts/x", kProberBaseEnvironment),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProbeEnvironment,
                         ::testing::Values(ProbeEnvironmentCase{"Claude",
                                                                AgentAccountKind::claude,
                                                                {{"CODEX_ACCESS_TOKEN", "t"},
                                                                 {"OPENAI_FEDERATION_RULE_ID", "r"},
                                                                 {"OPENAI_IDENTITY_TOKEN_FILE", "f"},
                                                                 {"KELVRA_MANAGED_CODEX_HOME", "/m"},
                                                                 {"CLAUDE_CONFIG_DIR", "/accounts/x"},
                                                                 {"CODEX_HOME", "/inherited/codex"},
                                                                 {"PATH", "/bin"}}},
                                           ProbeEnvironmentCase{"Codex",
                                                                AgentAccountKind::codex,
                                                                {{"ANTHROPIC_AUTH_TOKEN", "t"},
                                                                 {"CLAUDE_CODE_OAUTH_TOKEN", "t"},
                                                                 {"ANTHROPIC_PROFILE", "p"},
                                                                 {"CLAUDE_SECURESTORAGE_CONFIG_DIR", "d"},
                                                                 {"ANTHROPIC_API_KEY", "k"},
                                                                 {"KELVRA_MANAGED_CLAUDE_CONFIG_DIR", "/m"},
                                                                 {"CLAUDE_CONFIG_DIR", "/inherited/claude"},
                                                                 {"CODEX_HOME", "/accounts/x"},
                                                                 {"PATH", "/bin"}}}),
                         [](const auto& row) { return std::string(row.param.name); });

// --- probes that run an agent ----------------------------------------------------------------------

AgentAccount proberAccount(AgentAccountKind kind, const fs::path& directory) {
    return {Uuid::random(), kind, "Work", directory.string(), Date{}};
}

TEST(ProberWithoutAgent, IsUnknownAndRunsNothing) {
    int runs = 0;
    const AgentAccountProber prober(
        [&runs](std::string, std::vector<std::string>,
                AgentAccountProber::Environment) -> QCoro::Task<std::optional<Output>> {
            ++runs;
            co_return Output{0, "{}", ""};
        },
        [](std::string_view) { return std::nullopt; }, [] { return AgentAccountProber::Environment{}; });
    EXPECT_EQ(QCoro::waitFor(prober.status(proberAccount(AgentAccountKind::claude, "/accounts/x"))),
              AgentAccountStatus{});
    EXPECT_EQ(runs, 0);
}

// Fake claude and codex on the search path: each logs its arguments, working directory and
// environment, then answers as the test scripted.
class ProberFakeAgents : public ::testing::Test {
protected:
    ProberFakeAgents() : m_path("PATH", (m_bin.path().string() + ":" + std::getenv("PATH")).c_str()) {}

    void writeAgent(const std::string& name, const std::string& answer) const {
        const auto script =
            m_bin.write(name, "#!/bin/sh\n{ printf '%s\\n' \"$@\"; echo --; pwd; echo --; env; } > '" +
                                  log().string() + "'\n" + answer + "\n");
        fs::permissions(script, fs::perms::owner_all);
    }
    fs::path log() const { return m_bin.path() / "agent.log"; }
    // Arguments, working directory and environment lines, as the agent logged them.
    std::vector<std::string> logSection(int index) const {
        std::vector<std::string> lines;
        std::ifstream in(log());
        int section = 0;
        for (std::string line; std::getline(in, line);) {
            if (line == "--")
                ++section;
            else if (section == index)
                lines.push_back(line);
        }
        return lines;
    }
    AgentAccountStatus probe(AgentAccountKind kind,
                             std::chrono::duration<double> timeout = std::chrono::seconds(30)) {
        return QCoro::waitFor(
            AgentAccountProber::live(timeout).status(proberAccount(kind, m_account.path())));
    }
    const fs::path& accountFolder() const { return m_account.path(); }

private:
    test::TempDir m_bin;
    test::TempDir m_account;
    test::ScopedEnv m_path;
};

TEST_F(ProberFakeAgents, ClaudeRunsWithTheAccountFolderOnly) {
    writeAgent("claude", "echo '{\"loggedIn\": true, \"email\": \"a@b.c\", \"subscriptionType\": \"pro\"}'");
    test::ScopedEnv key("ANTHROPIC_API_KEY", "sk-secret");
    test::ScopedEnv marker("KELVRA_MANAGED_CLAUDE_CONFIG_DIR", "/elsewhere");
    test::ScopedEnv nested("CLAUDECODE", "1");

    EXPECT_EQ(probe(AgentAccountKind::claude), proberSignedIn("a@b.c", "Pro", std::nullopt, "a@b.c|"));
    EXPECT_EQ(logSection(0), (std::vector<std::string>{"auth", "status", "--json"}));
    EXPECT_EQ(logSection(1), std::vector<std::string>{DataPaths::homeDirectory().string()});
    const auto environment = logSection(2);
    const auto has = [&](const std::string& entry) {
        return std::find(environment.begin(), environment.end(), entry) != environment.end();
    };
    const auto hasName = [&](const std::string& name) {
        return std::any_of(environment.begin(), environment.end(),
                           [&](const std::string& line) { return line.starts_with(name + "="); });
    };
    EXPECT_TRUE(has("CLAUDE_CONFIG_DIR=" + accountFolder().string()));
    std::string searchPath;
    for (const auto& directory : ToolSearchPath::directories())
        searchPath += (searchPath.empty() ? "" : ":") + directory;
    EXPECT_TRUE(has("PATH=" + searchPath));
    EXPECT_FALSE(hasName("ANTHROPIC_API_KEY"));
    EXPECT_FALSE(hasName("KELVRA_MANAGED_CLAUDE_CONFIG_DIR"));
    EXPECT_FALSE(hasName("CLAUDECODE"));
}

TEST_F(ProberFakeAgents, CodexReadsTheFolderCredentials) {
    writeAgent("codex", "echo 'Logged in using ChatGPT'");
    std::ofstream(accountFolder() / "auth.json")
        << R"({"tokens": {"access_token": ")" << kProberCodexToken << R"("}})";
    const auto status = probe(AgentAccountKind::codex);
    EXPECT_EQ(status.signIn, SignIn::signedIn);
    EXPECT_EQ(status.email, "c@d.e");
    EXPECT_EQ(status.plan, "Pro 5x");
    EXPECT_TRUE(status.loginFingerprint->starts_with("c@d.e|"));
    EXPECT_EQ(logSection(0), (std::vector<std::string>{"login", "status"}));
}

TEST_F(ProberFakeAgents, FailingAgentIsSignedOut) {
    writeAgent("claude", "echo 'Not logged in'; exit 1");
    EXPECT_EQ(probe(AgentAccountKind::claude), proberBare(SignIn::signedOut));
}

TEST_F(ProberFakeAgents, TimeOutIsUnknown) {
    writeAgent("codex", "exec sleep 30");
    EXPECT_EQ(probe(AgentAccountKind::codex, std::chrono::milliseconds(300)), AgentAccountStatus{});
}

} // namespace
} // namespace kelvra
