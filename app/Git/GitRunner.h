#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

class QThreadPool;

namespace kelvra {

// The one way the application runs git and gh. Each call starts the executable directly (no
// shell) in its own process group, with the application's environment plus PATH set to the
// tool search path, GIT_OPTIONAL_LOCKS=0 and HOMEBREW_NO_AUTO_UPDATE=1, then the caller's extra
// variables. Standard input is the given text, or /dev/null when none is given. At the time-out
// the whole group gets SIGTERM, and SIGKILL after a grace period. The call ends when the child
// has exited; output a grandchild (a hook, ssh) writes after that is not waited for.
//
// Never fails: a child that cannot start gives status 127 and the reason in standardError.
class GitRunner final {
public:
    GitRunner() = delete;

    struct Output {
        // The exit code, or the signal number when a signal ended the child; 127 when it could
        // not start.
        std::int32_t status = 0;
        std::string standardOutput; // untrimmed; invalid UTF-8 replaced by U+FFFD
        std::string standardError;

        bool succeeded() const { return status == 0; }
    };

    using Environment = std::map<std::string, std::string>;

    struct Request {
        std::string executable; // absolute path
        std::vector<std::string> arguments;
        std::string directory; // absolute working directory
        Environment extraEnvironment;
        std::optional<std::string> standardInput;
        std::chrono::duration<double> timeout = kDefaultTimeout;
    };

    static constexpr std::int32_t kStartFailureStatus = 127;
    static constexpr std::chrono::seconds kDefaultTimeout{60};
    static constexpr std::chrono::seconds kCloneTimeout{600};
    // How long a child may take to end after SIGTERM before its group gets SIGKILL.
    static constexpr std::chrono::seconds kKillGrace{3};
    static constexpr const char* kGitExecutable = "/usr/bin/git";

    // Runs one child to its end on the calling thread. Safe on any thread.
    static Output runBlocking(const Request& request);

    // Runs one child on the runner's worker pool; the awaiting coroutine resumes on its own
    // thread. Destroying the awaiting task neither stops the child nor shortens the run.
    static QCoro::Task<Output> run(Request request);

    // git with the fixed configuration in front of the caller's arguments (see gitArguments).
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

    // The threads that hold running children. Blocking work that runs several git commands in a
    // row (a snapshot load) goes here too.
    static QThreadPool& workerPool();

    // The environment a child gets: the current process environment with the fixed variables
    // and then the extra ones applied.
    static std::vector<std::string> childEnvironment(const Environment& extraEnvironment);
};

} // namespace kelvra
