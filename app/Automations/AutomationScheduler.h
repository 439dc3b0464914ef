#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QCoro/QCoroTask>

#include "core/ProcessEnvironment.h"

namespace kelvra {

// Runs the automations' child processes. For now only runProcess, which the agent-account probes
// use too; it hands the run to ProcessRunner, so the child gets its own process group, default
// signal handling and a whole-group stop at the time-out.
class AutomationScheduler final {
public:
    AutomationScheduler() = delete;

    // A run that reached its end, by itself or by the time-out.
    struct ProcessOutput {
        // The exit status, or the number of the signal that ended the child (SIGTERM or SIGKILL
        // after a time-out).
        std::int32_t exitCode = 0;
        std::string stdout; // UTF-8, invalid bytes replaced
        std::string stderr;
        bool timedOut = false;

        bool operator==(const ProcessOutput&) const = default;
    };

    // The executable could not be started; `description` says why.
    struct LaunchFailure {
        std::string description;

        bool operator==(const LaunchFailure&) const = default;
    };

    using ProcessResult = std::variant<ProcessOutput, LaunchFailure>;

    struct ProcessRequest {
        std::string executable; // absolute path, never searched for
        std::vector<std::string> arguments;
        std::optional<std::string> cwd; // none: this process's working directory
        std::chrono::duration<double> timeout{60};
        std::optional<std::string> stdinText;          // none: the null device
        std::optional<ProcessEnvironment> environment; // none: inherited
    };

    // Runs the request on the process runner's worker pool and resumes on the awaiting thread.
    static QCoro::Task<ProcessResult> runProcess(ProcessRequest request);
};

} // namespace kelvra
