#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <QCoro/QCoroTask>

#include "Usage/UsageShellEnvironment.h"
#include "core/DataPaths.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using Variables = UsageShellEnvironment::Variables;

std::string nulJoined(const std::vector<std::string>& fields) {
    std::string text;
    for (const auto& field : fields)
        text += field + std::string(1, '\0');
    return text;
}

struct ShellParseCase {
    const char* name;
    std::string text;
    Variables variables;
};

class ShellEnvironmentParse : public ::testing::TestWithParam<ShellParseCase> {};

TEST_P(ShellEnvironmentParse, Variables) {
    EXPECT_EQ(UsageShellEnvironment::parse(GetParam().text), GetParam().variables);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ShellEnvironmentParse,
    ::testing::Values(
        ShellParseCase{
            "BetweenTheMarkers",
            nulJoined({"motd", "__KELVRA_ENV_BEGIN__", "A=1", "B=two", "__KELVRA_ENV_END__", "C=3"}),
            {{"A", "1"}, {"B", "two"}}},
        ShellParseCase{"TextPrintedRightBeforeTheMarkerHidesIt",
                       nulJoined({"motd__KELVRA_ENV_BEGIN__", "A=1", "__KELVRA_ENV_END__"}),
                       {}},
        ShellParseCase{"ValuesWithEqualsAndLineBreaks",
                       nulJoined({"__KELVRA_ENV_BEGIN__", "A=x=y", "B=line\nnext=z", "__KELVRA_ENV_END__"}),
                       {{"A", "x=y"}, {"B", "line\nnext=z"}}},
        ShellParseCase{"LaterDefinitionWins",
                       nulJoined({"__KELVRA_ENV_BEGIN__", "A=1", "A=2", "__KELVRA_ENV_END__"}),
                       {{"A", "2"}}},
        ShellParseCase{"FieldsWithoutANameSkipped",
                       nulJoined({"__KELVRA_ENV_BEGIN__", "=1", "plain", "E=", "__KELVRA_ENV_END__"}),
                       {{"E", ""}}},
        ShellParseCase{"NoEndMarkerReadsToTheEnd", nulJoined({"__KELVRA_ENV_BEGIN__", "A=1"}), {{"A", "1"}}},
        ShellParseCase{
            "EndBeforeBegin", nulJoined({"__KELVRA_ENV_END__", "A=1", "__KELVRA_ENV_BEGIN__"}), {}},
        ShellParseCase{"NoMarkers", nulJoined({"A=1"}), {}}),
    [](const auto& row) { return std::string(row.param.name); });

void writeHomeFile(const std::string& name, const std::string& content) {
    std::ofstream(DataPaths::homeDirectory() / name) << content;
}

// A shell that notes each start in a file, then is bash.
class ShellEnvironmentCapture : public ::testing::Test {
protected:
    ShellEnvironmentCapture() {
        const auto script = m_dir.write("counting-shell", "#!/bin/sh\necho started >> '" + m_starts.string() +
                                                              "'\nexec /bin/bash \"$@\"\n");
        fs::permissions(script, fs::perms::owner_all);
        m_shell = script.string();
        writeProfile(".bash_profile", "export KELVRA_SHELL_ONLY=from-profile\n");
    }
    void writeProfile(const std::string& name, const std::string& content) const {
        writeHomeFile(name, content);
    }
    int shellStarts() const {
        if (!fs::exists(m_starts))
            return 0;
        const auto text = test::readFile(m_starts);
        return int(std::count(text.begin(), text.end(), '\n'));
    }
    const std::string& shell() const { return m_shell; }

private:
    test::TempDir m_dir;
    fs::path m_starts = m_dir.path() / "starts";
    std::string m_shell;
};

TEST_F(ShellEnvironmentCapture, OwnNonEmptyValueWinsWithoutAShell) {
    test::ScopedEnv own("KELVRA_SHELL_ONLY", "own");
    UsageShellEnvironment environment(shell());
    EXPECT_EQ(QCoro::waitFor(environment.lookup("KELVRA_SHELL_ONLY")), "own");
    EXPECT_EQ(shellStarts(), 0);
}

TEST_F(ShellEnvironmentCapture, EmptyOwnValueFallsThroughToTheShell) {
    test::ScopedEnv own("KELVRA_SHELL_ONLY", "");
    UsageShellEnvironment environment(shell());
    EXPECT_EQ(QCoro::waitFor(environment.lookup("KELVRA_SHELL_ONLY")), "from-profile");
    EXPECT_EQ(QCoro::waitFor(environment.lookup("KELVRA_NOWHERE")), std::nullopt);
    EXPECT_EQ(shellStarts(), 1);
}

TEST_F(ShellEnvironmentCapture, ConcurrentCallersShareOneShell) {
    UsageShellEnvironment environment(shell());
    std::vector<QCoro::Task<std::optional<std::string>>> lookups;
    for (int i = 0; i < 10; ++i)
        lookups.push_back(environment.lookup("KELVRA_SHELL_ONLY"));
    for (auto& lookup : lookups)
        EXPECT_EQ(QCoro::waitFor(std::move(lookup)), "from-profile");
    EXPECT_EQ(shellStarts(), 1);
}

TEST_F(ShellEnvironmentCapture, FailedCaptureStaysEmpty) {
    writeProfile(".bash_profile", "export KELVRA_SHELL_ONLY=from-profile\nexit 3\n");
    UsageShellEnvironment environment(shell());
    EXPECT_EQ(QCoro::waitFor(environment.snapshot()), Variables{});
    EXPECT_EQ(QCoro::waitFor(environment.lookup("KELVRA_SHELL_ONLY")), std::nullopt);
    EXPECT_EQ(shellStarts(), 1);
}

struct LoginShellCase {
    const char* name;
    const char* shell;
    const char* profile;
};

class ShellEnvironmentLoginShell : public ::testing::TestWithParam<LoginShellCase> {};

TEST_P(ShellEnvironmentLoginShell, ProfileExportsAreCaptured) {
    const auto& row = GetParam();
    if (!fs::exists(row.shell))
        GTEST_SKIP() << row.shell << " is not installed";
    writeHomeFile(
        row.profile,
        "echo 'Welcome back' >&2\nexport CLAUDE_CONFIG_DIR=\"$HOME/claude=work\"\n"
        "export KELVRA_TWO_LINES='first\nsecond'\nexport CODEX_HOME=/old\nexport CODEX_HOME=/new\n");
    UsageShellEnvironment environment(row.shell);
    const auto captured = QCoro::waitFor(environment.snapshot());
    const auto valueOf = [&](const std::string& name) {
        const auto found = captured.find(name);
        return found == captured.end() ? std::string("<missing>") : found->second;
    };
    EXPECT_EQ(valueOf("CLAUDE_CONFIG_DIR"), DataPaths::homeDirectory().string() + "/claude=work");
    EXPECT_EQ(valueOf("KELVRA_TWO_LINES"), "first\nsecond");
    EXPECT_EQ(valueOf("CODEX_HOME"), "/new");
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellEnvironmentLoginShell,
                         ::testing::Values(LoginShellCase{"Bash", "/bin/bash", ".bash_profile"},
                                           LoginShellCase{"Zsh", "/usr/bin/zsh", ".zprofile"}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra
