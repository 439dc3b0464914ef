#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "Process/CancelToken.h"
#include "core/ProcessEnvironment.h"

class QThreadPool;

namespace kelvra {

// The one way the application runs a child process to its end and takes its output. Each run
// starts the executable directly (no shell, no PATH search) in its own process group, with
// exactly the environment its caller built, default signal dispositions and an empty signal
// mask. Standard input is the given text, or /dev/null when none is given. At the time-out, or
// when the caller cancels, the whole group gets SIGTERM, and SIGKILL after a grace period. A run
// ends when the child has exited; output a grandchild writes after that is not waited for.
//
// Never fails: a child that cannot start gives status 127 and the reason in standardError.
class ProcessRunner final {
public:
    ProcessRunner() = delete;

    // How a run ended.
    enum class Ending {
        finished, // the child ended by itself: an exit code, or a signal nobody here sent
        startFailed,
        timedOut,
        cancelled,
    };

    struct Result {
        // The exit code, or the signal number when a signal ended the child (also the time-out's
        // and the cancellation's); 127 when it could not start; 0 when cancelled before it
        // started; -1 when something else in the process reaped it.
        std::int32_t status = 0;
        std::string standardOutput; // untrimmed; invalid UTF-8 replaced by U+FFFD
        std::string standardError;
        Ending ending = Ending::finished;

        bool succeeded() const { return ending == Ending::finished && status == 0; }
    };

    struct Request {
        std::string executable; // absolute path
        std::vector<std::string> arguments;
        std::string directory; // absolute working directory
        ProcessEnvironment environment; // exactly what the child gets
        std::optional<std::string> standardInput;
        std::chrono::duration<double> timeout = kDefaultTimeout;
        std::optional<CancelToken> cancellation;
    };

    static constexpr std::int32_t kStartFailureStatus = 127;
    static constexpr std::chrono::seconds kDefaultTimeout{60};
    // How long a child may take to end after SIGTERM before its group gets SIGKILL.
    static constexpr std::chrono::seconds kKillGrace{3};

    // Runs one child to its end on the calling thread. Safe on any thread.
    static Result runBlocking(const Request& request);

    // Runs one child on the worker pool; the awaiting coroutine resumes on its own thread.
    // Destroying the awaiting task neither stops the child nor shortens the run: cancel its
    // token for that.
    static QCoro::Task<Result> run(Request request);

    // The threads that hold running children. Blocking work that runs several children in a row
    // (a git snapshot load) goes here too.
    static QThreadPool& workerPool();
};

} // namespace kelvra
