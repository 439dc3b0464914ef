#include "AgentAccounts/AgentAccountEnvironment.h"
#include "PtyTestSupport.h"
#include "Terminal/ShellIntegration.h"
#include "core/IsoDate.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using test::PtyRun;
using Strings = std::vector<std::string>;

std::string hostName() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

std::string reportOf(const std::string& encodedPath) {
    return "7;file://" + hostName() + encodedPath;
}

std::string commandReport(const std::string& command) {
    return "6973;E;" + QByteArray::fromStdString(command).toBase64().toStdString();
}

void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// One integrated shell in a pseudo-terminal, driven prompt by prompt.
class ShellSession final {
public:
    bool start(const std::string& shell, const std::map<std::string, std::string>& extra, const fs::path& directory,
               const AgentAccountLaunchEnvironment* accounts = nullptr) {
        const auto spec = ShellIntegration::launchSpec(shell, extra);
        if (!spec.integrated)
            return false;
        auto environment = spec.environment;
        if (accounts)
            accounts->apply(environment);
        environment["PWD"] = directory.string();
        run.start(spec.executable, spec.arguments, environment, directory.string());
        return waitForPrompts(1);
    }

    int prompts() const { return int(run.output.count("\x1b]133;B\a")); }

    bool waitForPrompts(int count) {
        return test::waitUntil([&] { return prompts() >= count; });
    }

    // Types a line (or several) and waits for the next prompt.
    bool type(const std::string& input) {
        const int before = prompts();
        run.pty->write(std::string_view(input));
        return waitForPrompts(before + 1);
    }

    Strings marks() const { return test::oscPayloads(run.output, {"133;", "7;", "6973;", "1337;"}); }

    // The output of the last command: between its C and D marks.
    std::string lastCommandOutput() const {
        const auto start = run.output.lastIndexOf("\x1b]133;C\a");
        const auto end = run.output.indexOf("\x1b]133;D", start);
        if (start < 0 || end < 0)
            return {};
        return run.output.mid(start + 8, end - start - 8).toStdString();
    }

    PtyRun run;
};

std::map<std::string, std::string> environmentLines(const std::string& text) {
    std::map<std::string, std::string> result;
    std::size_t position = 0;
    while (position < text.size()) {
        auto end = text.find('\n', position);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(position, end - position);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (const auto equals = line.find('='); equals != std::string::npos && equals > 0)
            result[line.substr(0, equals)] = line.substr(equals + 1);
        position = end + 1;
    }
    return result;
}

bool shellAvailable(const std::string& shell) {
    return ::access(shell.c_str(), X_OK) == 0;
}

// ---------------------------------------------------------------------------------------------
// The launch specification

TEST(ShellIntegrationLaunch, BashAnywhereGetsTheGeneratedRcFile) {
    const auto spec = ShellIntegration::launchSpec("/opt/tools/bin/bash", {});
    const fs::path file = ShellIntegration::integrationDirectory() / "bash" / "kelvra.bashrc";
    EXPECT_EQ(spec.arguments, (Strings{"--rcfile", file.string(), "-i"}));
    EXPECT_TRUE(spec.integrated);
    EXPECT_EQ(test::readFile(file), ShellIntegration::bashStartupScript());
    EXPECT_EQ(spec.environment.at("WARP_CLI_AGENT_PROTOCOL_VERSION"), "1");
}

TEST(ShellIntegrationLaunch, OtherShellsRunAsLoginShellsWithoutIntegration) {
    // The user's own ZDOTDIR reaches a shell without integration untouched, and nothing records
    // it for a generated script.
    test::ScopedEnv userZdotdir("ZDOTDIR", "/home/someone/.config/zsh");
    for (const char* shell : {"/bin/sh", "/usr/bin/fish", "/bin/dash"}) {
        const auto spec = ShellIntegration::launchSpec(std::string(shell), {});
        EXPECT_EQ(spec.arguments, Strings{"-il"}) << shell;
        EXPECT_FALSE(spec.integrated) << shell;
        EXPECT_EQ(spec.environment.at("ZDOTDIR"), "/home/someone/.config/zsh") << shell;
        EXPECT_EQ(spec.environment.count("KELVRA_ORIG_ZDOTDIR"), 0u) << shell;
    }
    EXPECT_FALSE(fs::exists(ShellIntegration::integrationDirectory() / "zsh" / ".zshrc"));
}

TEST(ShellIntegrationLaunch, ZshKeepsTheUsersZdotdirForTheScript) {
    const auto withoutUser = ShellIntegration::launchSpec("/bin/zsh", {});
    const fs::path generated = ShellIntegration::integrationDirectory() / "zsh";
    EXPECT_EQ(withoutUser.arguments, Strings{"-il"});
    EXPECT_EQ(withoutUser.environment.at("ZDOTDIR"), generated.string());
    EXPECT_EQ(withoutUser.environment.at("KELVRA_ORIG_ZDOTDIR"), "");

    const auto withUser = ShellIntegration::launchSpec("/bin/zsh", {{"ZDOTDIR", "/home/someone/.config/zsh"}});
    EXPECT_EQ(withUser.environment.at("KELVRA_ORIG_ZDOTDIR"), "/home/someone/.config/zsh");
    EXPECT_EQ(withUser.environment.at("ZDOTDIR"), generated.string());
}

TEST(ShellIntegrationLaunch, TerminalVariablesAndTheirOverrides) {
    {
        test::ScopedEnv lang("LANG", "");
        const auto spec = ShellIntegration::launchSpec("/bin/bash", {{"TERM", "dumb"}});
        EXPECT_EQ(spec.environment.at("LANG"), "");
        EXPECT_EQ(spec.environment.at("TERM"), "dumb");
        EXPECT_EQ(spec.environment.at("COLORTERM"), "truecolor");
        EXPECT_EQ(spec.environment.at("TERM_PROGRAM"), "KelvraIDE");
        EXPECT_EQ(spec.environment.at("KELVRA_TERMINAL"), "1");
    }
    test::ScopedEnv noLang("LANG", nullptr);
    const auto plain = ShellIntegration::plainLaunchSpec("/bin/zsh", {});
    EXPECT_EQ(plain.environment.at("LANG"), "en_US.UTF-8");
    EXPECT_EQ(plain.environment.count("WARP_CLI_AGENT_PROTOCOL_VERSION"), 0u);
    EXPECT_EQ(plain.environment.count("KELVRA_ORIG_ZDOTDIR"), 0u);
    EXPECT_EQ(plain.arguments, Strings{"-il"});
    EXPECT_FALSE(plain.integrated);
}

TEST(ShellIntegrationLaunch, DirectoryFollowsXdgDataHomeAndProfile) {
    test::TempDir data;
    test::ScopedEnv xdg("XDG_DATA_HOME", data.path().c_str());
    test::ScopedEnv profile("KELVRA_DATA_PROFILE", "dev");
    EXPECT_EQ(ShellIntegration::integrationDirectory(), data.path() / "KelvraIDE" / "shell-integration-dev");
    EXPECT_TRUE(fs::is_directory(data.path() / "KelvraIDE" / "shell-integration-dev"));
}

TEST(ShellIntegrationLaunch, StartupFilesAreTouchedOncePerRun) {
    test::TempDir data; // a path of its own: the removal below must not reach other tests
    test::ScopedEnv xdg("XDG_DATA_HOME", data.path().c_str());
    const auto first = ShellIntegration::launchSpec("/bin/zsh", {});
    const fs::path file = ShellIntegration::integrationDirectory() / "zsh" / ".zshrc";
    ASSERT_EQ(test::readFile(file), ShellIntegration::zshStartupScript());
    fs::remove(file);
    const auto second = ShellIntegration::launchSpec("/bin/zsh", {});
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(second.integrated);
}

TEST(ShellIntegrationLaunch, UnwritableStartupFileFallsBackToAPlainShell) {
    test::TempDir data;
    writeText(data.path() / "KelvraIDE", "a file where the folder should be");
    test::ScopedEnv xdg("XDG_DATA_HOME", data.path().c_str());
    const auto zsh = ShellIntegration::launchSpec("/bin/zsh", {});
    EXPECT_FALSE(zsh.integrated);
    EXPECT_EQ(zsh.arguments, Strings{"-il"});
    EXPECT_EQ(zsh.environment.count("KELVRA_ORIG_ZDOTDIR"), 0u) << "the user's own .zshrc must still load";
    const auto bash = ShellIntegration::launchSpec("/bin/bash", {});
    EXPECT_FALSE(bash.integrated);
    EXPECT_EQ(bash.arguments, Strings{"-il"});
}

TEST(ShellIntegrationLaunch, ScriptsStartWithTheHeaderAndEndWithoutLineBreak) {
    for (const std::string& script : {ShellIntegration::zshStartupScript(), ShellIntegration::bashStartupScript()}) {
        EXPECT_TRUE(script.starts_with("# Kelvra IDE shell integration (generated — do not edit).\n"));
        EXPECT_NE(script.back(), '\n');
    }
}

// The shell of this user's passwd entry, as getent reads it.
std::string passwdShellOfThisUser() {
    QProcess getent;
    getent.start("getent", {"passwd", QString::number(::getuid())});
    if (!getent.waitForFinished(10000))
        return {};
    const QStringList fields = QString::fromUtf8(getent.readAllStandardOutput()).trimmed().split(':');
    return fields.size() == 7 ? fields[6].toStdString() : std::string();
}

struct DefaultShellRow {
    const char* name;
    // The SHELL value, none: unset; "$DIR" stands for the test's temporary folder.
    std::optional<std::string> shell;
    bool shellWins;
};

class DefaultShell : public ::testing::TestWithParam<DefaultShellRow> {};

TEST_P(DefaultShell, ShellVariableThenPasswdEntryThenBash) {
    test::TempDir folder;
    fs::create_directories(folder.path() / "bin");
    const fs::path script = folder.write("bin/myshell", "#!/bin/sh\n");
    fs::permissions(script, fs::perms::owner_all);
    folder.write("bin/notexecutable", "#!/bin/sh\n");

    std::optional<std::string> shell = GetParam().shell;
    if (shell && shell->starts_with("$DIR"))
        shell->replace(0, 4, folder.path().string());
    test::ScopedEnv variable("SHELL", shell ? shell->c_str() : nullptr);

    std::string expected;
    if (GetParam().shellWins) {
        expected = *shell;
    } else {
        // A user whose entry names bash gets bash, even with zsh installed.
        const std::string own = passwdShellOfThisUser();
        ASSERT_FALSE(own.empty());
        expected = shellAvailable(own) ? own : "/bin/bash";
    }
    EXPECT_EQ(ShellIntegration::defaultShellPath(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, DefaultShell,
    ::testing::Values(DefaultShellRow{"ExecutableShellVariable", "$DIR/bin/myshell", true},
                      DefaultShellRow{"Unset", std::nullopt, false}, DefaultShellRow{"Empty", "", false},
                      DefaultShellRow{"MissingFile", "$DIR/bin/zsh", false},
                      DefaultShellRow{"Directory", "$DIR/bin", false},
                      DefaultShellRow{"NotExecutable", "$DIR/bin/notexecutable", false},
                      DefaultShellRow{"RelativePath", "sh", false}),
    [](const auto& row) { return std::string(row.param.name); });

// The shells these tests start inherit the test process's environment, so a GIT_DIR or
// KELVRA_DATA_PROFILE exported in the developer's shell would change what they do. The test
// process drops every such variable at start: the probe finds none, and the test after it runs
// the probe in a copy of this program started with such variables.
TEST(TestProcessEnvironment, HasNoInheritedGitOrKelvraVariable) {
    for (const QString& name : QProcessEnvironment::systemEnvironment().keys())
        EXPECT_FALSE(name.startsWith("GIT_") || name.startsWith("KELVRA_")) << name.toStdString();
}

TEST(TestProcessEnvironment, VariablesOfTheDevelopersShellAreDroppedAtStart) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("GIT_DIR", "/nonexistent/repository");
    environment.insert("GIT_AUTHOR_NAME", "Developer");
    environment.insert("KELVRA_DATA_PROFILE", "developer");
    environment.insert("KELVRA_ANYTHING_NEW", "1");
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start("/proc/self/exe",
                {"--gtest_filter=TestProcessEnvironment.HasNoInheritedGitOrKelvraVariable"});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const std::string output = probe.readAllStandardOutput().toStdString();
    EXPECT_EQ(probe.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// ---------------------------------------------------------------------------------------------
// The marks in the stream of a real shell

struct StreamCase {
    std::string name;
    std::string shell;
    std::string directoryName; // the pane's directory below a temporary folder
    std::string encodedDirectoryName;
    std::map<std::string, std::string> homeFiles;
    bool userZdotdir = false;
    std::string input;
    // Marks after the first prompt; "<cwd>" stands for the directory's report.
    Strings expected;
};

void PrintTo(const StreamCase& row, std::ostream* out) {
    *out << row.name;
}

class ShellIntegrationStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(ShellIntegrationStream, MarksCommandsPromptsAndDirectories) {
    const StreamCase& row = GetParam();
    if (!shellAvailable(row.shell))
        GTEST_SKIP() << row.shell << " is not installed";
    test::TempDir root;
    const fs::path home = root.path() / "home";
    const fs::path directory = root.path() / row.directoryName;
    fs::create_directories(home);
    fs::create_directories(directory);
    for (const auto& [name, text] : row.homeFiles)
        writeText(home / name, text);
    std::map<std::string, std::string> extra{{"HOME", home.string()}};
    if (row.userZdotdir)
        extra["ZDOTDIR"] = (home / "zdot").string();

    ShellSession session;
    ASSERT_TRUE(session.start(row.shell, extra, directory)) << session.run.output.toStdString();
    ASSERT_TRUE(session.type(row.input)) << session.run.output.toStdString();

    const std::string cwd = reportOf(root.path().string() + "/" + row.encodedDirectoryName);
    Strings expected{cwd};
    if (row.userZdotdir)
        expected.push_back("1337;user-precmd");
    expected.insert(expected.end(), {cwd, "133;A", "133;B"});
    for (const std::string& mark : row.expected)
        expected.push_back(mark == "<cwd>" ? cwd : mark);
    EXPECT_EQ(session.marks(), expected) << session.run.output.toStdString();
}

std::vector<StreamCase> streamCases() {
    std::vector<StreamCase> rows;
    for (const std::string shell : {"bash", "zsh"}) {
        const std::string path = "/bin/" + shell;
        const bool bash = shell == "bash";
        const Strings next{"133;D;0", "<cwd>", "133;A", "133;B"};
        auto after = [&](const std::string& command, Strings tail) {
            Strings marks{commandReport(command), "133;C"};
            marks.insert(marks.end(), tail.begin(), tail.end());
            return marks;
        };
        rows.push_back({shell + "_Ls", path, "pane", "pane", {}, false, "ls\r", after("ls", next)});
        rows.push_back({shell + "_False", path, "pane", "pane", {}, false, "false\r",
                        after("false", {"133;D;1", "<cwd>", "133;A", "133;B"})});
        rows.push_back({shell + "_EmptyReturn", path, "pane", "pane", {}, false, "\r", {"<cwd>", "133;A", "133;B"}});
        rows.push_back({shell + "_CdTmp", path, "pane", "pane", {}, false, "cd /tmp\r",
                        after("cd /tmp", {"133;D;0", reportOf("/tmp"), "133;A", "133;B"})});
        rows.push_back({shell + "_Semicolon", path, "pane", "pane", {}, false, "echo a; echo b\r",
                        after("echo a; echo b", next)});
        // bash keeps a multi-line command in its history as one line.
        rows.push_back({shell + "_MultiLine", path, "pane", "pane", {}, false, "if true\rthen echo yes\rfi\r",
                        after(bash ? "if true; then echo yes; fi" : "if true\nthen echo yes\nfi", next)});
        rows.push_back({shell + "_DirectoryWithSpaceAndPercent", path, "a b%c", "a%20b%25c", {}, false, "ls\r",
                        after("ls", next)});
        // No simple command of the shell itself runs before the subshell's output.
        rows.push_back({shell + "_LeadingSubshell", path, "pane", "pane", {}, false, "(exit 2)\r",
                        after("(exit 2)", {"133;D;2", "<cwd>", "133;A", "133;B"})});
        rows.push_back({shell + "_LeadingSubshellThenCommand", path, "pane", "pane", {}, false,
                        "(echo a); false\r", after("(echo a); false", {"133;D;1", "<cwd>", "133;A", "133;B"})});
    }
    // A line kept out of the history is known only by its first command.
    rows.push_back({"bash_LineOutsideTheHistory", "/bin/bash", "pane", "pane", {{".bashrc", "HISTCONTROL=ignorespace\n"}},
                    false, " echo a; echo b\r",
                    {commandReport("echo a"), "133;C", "133;D;0", "<cwd>", "133;A", "133;B"}});
    rows.push_back({"bash_UserPromptCommand", "/bin/bash", "pane", "pane",
                    {{".bashrc", "HISTFILE=\"$HOME/.history\"\nPROMPT_COMMAND='history -a'\n"}}, false, "ls\r",
                    {commandReport("ls"), "133;C", "133;D;0", "<cwd>", "133;A", "133;B"}});
    rows.push_back({"zsh_UserZdotdir", "/bin/zsh", "pane", "pane",
                    {{"zdot/.zshrc", "precmd() { printf '\\e]1337;user-precmd\\a' }\n"}}, true, "ls\r",
                    {commandReport("ls"), "133;C", "1337;user-precmd", "133;D;0", "<cwd>", "133;A", "133;B"}});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellIntegrationStream, ::testing::ValuesIn(streamCases()),
                         [](const auto& row) { return row.param.name; });

// ---------------------------------------------------------------------------------------------
// Agent-account variables followed before every command

enum class AccountScenario { managedFollowsDefault, pinnedKeepsAccount, pinToRemovedAccount, userExportKept, valueIsData };

struct AccountCase {
    std::string name;
    std::string shell;
    AccountScenario scenario;
};

void PrintTo(const AccountCase& row, std::ostream* out) {
    *out << row.name;
}

class ShellIntegrationAccounts : public ::testing::TestWithParam<AccountCase> {};

TEST_P(ShellIntegrationAccounts, FollowTheStateFile) {
    const AccountCase& row = GetParam();
    if (!shellAvailable(row.shell))
        GTEST_SKIP() << row.shell << " is not installed";
    test::TempDir root;
    const fs::path home = root.path() / "home";
    const fs::path accounts = root.path() / "accounts";
    const fs::path stateFile = accounts / "shell-state";
    const fs::path first = accounts / "claude" / "first";
    const fs::path second = accounts / "claude" / "second";
    const fs::path codex = accounts / "codex" / "work";
    for (const fs::path& folder : {home, first, second, codex})
        fs::create_directories(folder);

    AgentAccountsState state;
    const Date created = IsoDate::fromUnixSeconds(1700000000);
    state.accounts = {{Uuid::random(), AgentAccountKind::claude, "First", first.string(), created},
                      {Uuid::random(), AgentAccountKind::claude, "Second", second.string(), created},
                      {Uuid::random(), AgentAccountKind::codex, "Work", codex.string(), created}};
    state.defaults["claude"] = state.accounts[0].id;
    writeText(stateFile, AgentAccountEnvironment::shellState(state));

    std::map<AgentAccountKind, AgentAccountSelection> pins;
    if (row.scenario == AccountScenario::pinnedKeepsAccount || row.scenario == AccountScenario::pinToRemovedAccount)
        pins.emplace(AgentAccountKind::claude, AgentAccountSelection::account(state.accounts[0].id));
    const auto launch = AgentAccountEnvironment::launchEnvironment(state, pins, {}, stateFile);

    ShellSession session;
    ASSERT_TRUE(session.start(row.shell, {{"HOME", home.string()}}, root.path(), &launch));

    // The user changes the default Claude login and picks a Codex login, with the last line
    // left without its line feed.
    const std::string injected = (accounts / "x$(touch pwned)`touch pwned2`").string();
    const std::string newClaude = row.scenario == AccountScenario::valueIsData ? injected : second.string();
    writeText(stateFile, "claude=" + newClaude + "\ncodex=" + codex.string());
    if (row.scenario == AccountScenario::pinToRemovedAccount)
        fs::remove_all(first);
    if (row.scenario == AccountScenario::userExportKept) {
        ASSERT_TRUE(session.type("export CLAUDE_CONFIG_DIR=/mine\r"));
    }
    ASSERT_TRUE(session.type("env\r"));
    const auto seen = environmentLines(session.lastCommandOutput());

    auto value = [&](const std::string& name) -> std::optional<std::string> {
        const auto entry = seen.find(name);
        return entry == seen.end() ? std::nullopt : std::optional(entry->second);
    };
    EXPECT_EQ(value("KELVRA_AGENT_ACCOUNTS_STATE"), stateFile.string());
    EXPECT_EQ(value("CODEX_HOME"), codex.string()) << "an unpinned kind follows the file";
    EXPECT_EQ(value("KELVRA_MANAGED_CODEX_HOME"), codex.string());
    switch (row.scenario) {
    case AccountScenario::managedFollowsDefault:
        EXPECT_EQ(value("CLAUDE_CONFIG_DIR"), second.string());
        EXPECT_EQ(value("KELVRA_MANAGED_CLAUDE_CONFIG_DIR"), second.string());
        break;
    case AccountScenario::pinnedKeepsAccount:
        EXPECT_EQ(value("CLAUDE_CONFIG_DIR"), first.string());
        EXPECT_EQ(value("KELVRA_MANAGED_CLAUDE_CONFIG_DIR"), std::nullopt);
        break;
    case AccountScenario::pinToRemovedAccount:
        EXPECT_EQ(value("CLAUDE_CONFIG_DIR"), std::nullopt);
        EXPECT_EQ(value("KELVRA_MANAGED_CLAUDE_CONFIG_DIR"), std::nullopt);
        break;
    case AccountScenario::userExportKept:
        EXPECT_EQ(value("CLAUDE_CONFIG_DIR"), "/mine");
        // Synced once more before the export itself ran; left alone since.
        EXPECT_EQ(value("KELVRA_MANAGED_CLAUDE_CONFIG_DIR"), second.string());
        break;
    case AccountScenario::valueIsData:
        EXPECT_EQ(value("CLAUDE_CONFIG_DIR"), injected);
        EXPECT_FALSE(fs::exists(root.path() / "pwned"));
        EXPECT_FALSE(fs::exists(root.path() / "pwned2"));
        break;
    }
}

std::vector<AccountCase> accountCases() {
    std::vector<AccountCase> rows;
    for (const std::string shell : {"bash", "zsh"}) {
        const std::string path = "/bin/" + shell;
        rows.push_back({shell + "_ManagedFollowsDefault", path, AccountScenario::managedFollowsDefault});
        rows.push_back({shell + "_PinnedKeepsAccount", path, AccountScenario::pinnedKeepsAccount});
        rows.push_back({shell + "_PinToRemovedAccountDropped", path, AccountScenario::pinToRemovedAccount});
        rows.push_back({shell + "_UserExportKept", path, AccountScenario::userExportKept});
        rows.push_back({shell + "_ValueIsDataNotCode", path, AccountScenario::valueIsData});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellIntegrationAccounts, ::testing::ValuesIn(accountCases()),
                         [](const auto& row) { return row.param.name; });

} // namespace
} // namespace kelvra
