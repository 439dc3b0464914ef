#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QCoro/QCoroTask>

#include "AgentAccounts/AgentAccount.h"
#include "AgentAccounts/AgentAccountStatus.h"
#include "core/ProcessEnvironment.h"

namespace kelvra {

// Asks an agent's own command line whether a login's folder holds a sign-in, and as whom: Claude
// Code's "auth status --json", Codex's "login status" plus its auth.json. Holds no state and caches
// nothing: every call probes anew, and any number of probes may run at once on any thread. Its
// three system dependencies are functions given at creation; live() wires them to the machine and
// tests give their own.
class AgentAccountProber final {
public:
    using Environment = ProcessEnvironment::Variables;

    struct Output {
        std::int32_t exitCode = 0;
        std::string stdout;
        std::string stderr;
    };

    // Runs a process to its end: none when it could not start or was stopped by the time-out.
    using Run = std::function<QCoro::Task<std::optional<Output>>(
        std::string executable, std::vector<std::string> arguments, Environment environment)>;
    // An agent executable's absolute path, found by name.
    using Locate = std::function<std::optional<std::string>(std::string_view name)>;
    using BaseEnvironment = std::function<Environment()>;

    static constexpr std::chrono::seconds kProbeTimeout{15};
    static constexpr std::uint64_t kAuthFileMaxBytes = 1024 * 1024;

    AgentAccountProber(Run run, Locate locate, BaseEnvironment baseEnvironment);

    // Runs the agent in the home directory with no input, stopped after `timeout`; finds it on the
    // tool search path, and starts from this process's environment with PATH set to that path.
    static AgentAccountProber live(std::chrono::duration<double> timeout = kProbeTimeout);

    // Never throws: an agent that is not installed, cannot start or does not answer in time gives
    // unknown.
    QCoro::Task<AgentAccountStatus> status(AgentAccount account) const;

    // The kind's status command's arguments.
    static const std::vector<std::string>& statusArguments(AgentAccountKind kind);

    // The variables that carry a login past the folder (tokens, keys, profiles), in removal order.
    static const std::vector<std::string>& credentialVariables(AgentAccountKind kind);

    // `base` without the kind's credential variables, its managed marker and CLAUDECODE, with the
    // kind's variable set to `directory`: the agent sees only that folder's login.
    static Environment environment(AgentAccountKind kind, const std::string& directory, Environment base);

    static AgentAccountStatus parseClaudeStatus(const Output& output);
    // `home` is the login's folder, where auth.json is read.
    static AgentAccountStatus codexStatus(const Output& output, const std::string& home);

    const Run& run() const { return m_run; }
    const Locate& locate() const { return m_locate; }
    const BaseEnvironment& baseEnvironment() const { return m_baseEnvironment; }

private:
    Run m_run;
    Locate m_locate;
    BaseEnvironment m_baseEnvironment;
};

} // namespace kelvra
