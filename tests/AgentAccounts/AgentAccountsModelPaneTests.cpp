#include <gtest/gtest.h>

#include <unistd.h>

#include "../Terminal/PtyTestSupport.h"
#include "AgentAccountsModelFixture.h"
#include "Terminal/ShellIntegration.h"

namespace kelvra {
namespace {

using Kind = AgentAccountKind;

// An integrated shell in a pseudo-terminal, started with the accounts model's launch environment
// as a terminal pane would be.
class AccountsPaneShell final {
public:
    bool start(const std::string& shell, const std::string& home, const AgentAccountLaunchEnvironment& accounts) {
        const auto spec = ShellIntegration::launchSpec(shell, {{"HOME", home}});
        if (!spec.integrated)
            return false;
        auto environment = spec.environment;
        accounts.apply(environment);
        m_run.start(spec.executable, spec.arguments, environment, home);
        return waitForPrompts(1);
    }

    // The value the agent would see, as printed by the pane's next command.
    std::optional<std::string> claudeConfigDir() {
        const int before = prompts();
        m_run.pty->write(std::string_view("printf '[[%s]]\\n' \"${CLAUDE_CONFIG_DIR-unset}\"\r"));
        if (!waitForPrompts(before + 1))
            return std::nullopt;
        const std::string output = m_run.output.toStdString();
        // The last "[[value]]" printed; the echoed command's "[[%s]]" is not one.
        std::optional<std::string> last;
        for (auto open = output.find("[["); open != std::string::npos;) {
            const auto close = output.find(']', open + 2);
            if (close == std::string::npos)
                break;
            std::string value = output.substr(open + 2, close - open - 2);
            if (output.compare(close, 2, "]]") == 0 && !value.starts_with('%')) {
                last = std::move(value);
                open = output.find("[[", close + 2);
            } else {
                open = output.find("[[", open + 1);
            }
        }
        return last;
    }

private:
    int prompts() const { return int(m_run.output.count("\x1b]133;B\a")); }
    bool waitForPrompts(int count) {
        return test::waitUntil([&] { return prompts() >= count; });
    }

    test::PtyRun m_run;
};

struct PaneFollowCase {
    const char* name;
    const char* shell;
    bool pinned;
};

class AccountsModelPane : public test::AccountsModelFixture, public ::testing::TestWithParam<PaneFollowCase> {};

// The default changes while the pane's shell runs: a managed pane follows at its next command, a
// pane pinned to an account stays on it.
TEST_P(AccountsModelPane, FollowsANewDefaultUnlessPinned) {
    const auto& row = GetParam();
    if (::access(row.shell, X_OK) != 0)
        GTEST_SKIP() << row.shell << " is not installed";
    auto model = makeModel();
    const auto first = model->addAccount(Kind::claude, "First");
    const auto second = model->addAccount(Kind::claude, "Second");
    model->setDefault(AgentAccountSelection::account(first.id), Kind::claude);
    AgentAccountsModel::Pins pins;
    if (row.pinned)
        pins.emplace(Kind::claude, AgentAccountSelection::account(first.id));

    AccountsPaneShell pane;
    ASSERT_TRUE(pane.start(row.shell, home.string(), model->launchEnvironment(pins, ProcessEnvironment::current().variables())));
    EXPECT_EQ(pane.claudeConfigDir(), first.directory);
    model->setDefault(AgentAccountSelection::account(second.id), Kind::claude);
    EXPECT_EQ(pane.claudeConfigDir(), row.pinned ? first.directory : second.directory);
    model->setDefault(AgentAccountSelection::system(), Kind::claude);
    EXPECT_EQ(pane.claudeConfigDir(), row.pinned ? first.directory : "unset");
}

INSTANTIATE_TEST_SUITE_P(Shells, AccountsModelPane,
                         ::testing::Values(PaneFollowCase{"BashManaged", "/bin/bash", false},
                                           PaneFollowCase{"BashPinned", "/bin/bash", true},
                                           PaneFollowCase{"ZshManaged", "/bin/zsh", false},
                                           PaneFollowCase{"ZshPinned", "/bin/zsh", true}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra
