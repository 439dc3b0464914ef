#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "Process/ProcessRunner.h"
#include "core/ProcessEnvironment.h"

namespace kelvra {

// The one way the application runs git and gh: the process runner with the application's
// environment plus PATH set to the tool search path, GIT_OPTIONAL_LOCKS=0 and
// HOMEBREW_NO_AUTO_UPDATE=1, then the caller's extra variables. Everything else (no shell, own
// process group, /dev/null as standard input unless given, the time-out that ends the group, not
// waiting for grandchildren) is the runner's.
//
// Never fails: a child that cannot start gives status 127 and the reason in standardError.
class GitRunner final {
public:
    GitRunner() = delete;

    using Output = ProcessRunner::Result;
    using Environment = ProcessEnvironment::Variables;

    struct Request {
        std::string executable; // absolute path
        std::vector<std::string> arguments;
        std::string directory; // absolute working directory
        Environment extraEnvironment;
        std::optional<std::string> standardInput;
        std::chrono::duration<double> timeout = kDefaultTimeout;
    };

    static constexpr std::int32_t kStartFailureStatus = ProcessRunner::kStartFailureStatus;
    static constexpr std::chrono::seconds kDefaultTimeout = ProcessRunner::kDefaultTimeout;
    static constexpr std::chrono::seconds kCloneTimeout{600};
    static constexpr std::chrono::seconds kKillGrace = ProcessRunner::kKillGrace;
    static constexpr const char* kGitExecutable = "/usr/bin/git";

    // Runs one child to its end on the calling thread. Safe on any thread.
    static Output runBlocking(const Request& request);

    // Runs one child on the runner's worker pool; the awaiting coroutine resumes on its own
    // thread. Destroying the awaiting task neither stops the child nor shortens the run.
    static QCoro::Task<Output> run(Request request);

    // git with the fixed configuration in front of the caller's arguments (see gitArguments).
    // Callers put revisions that come from outside after "--end-of-options" and paths after
    // "--", so that neither can be read as an option.
    static QCoro::Task<Output> git(std::vector<std::string> arguments, std::string directory,
                                   Environment extraEnvironment = {},
                                   std::optional<std::string> standardInput = std::nullopt,
                                   std::chrono::duration<double> timeout = kDefaultTimeout);
    static Output gitBlocking(std::vector<std::string> arguments, std::string directory,
                              std::chrono::duration<double> timeout = kDefaultTimeout);

    // "-c diff.autoRefreshIndex=false -c core.quotePath=false" followed by the arguments: every
    // git command runs with these so that read-only commands never rewrite the index and paths
    // come back as they are on disk.
    static std::vector<std::string> gitArguments(std::vector<std::string> arguments);

    // The gh executable: the first executable file named gh in the tool search directories
    // (the inherited PATH first). None when gh is not installed.
    static std::optional<std::string> ghExecutable();

    // The environment a child gets: the current process environment with the fixed variables
    // and then the extra ones applied.
    static ProcessEnvironment childEnvironment(const Environment& extraEnvironment);
};

} // namespace kelvra
