#include "Automations/AutomationScheduler.h"

#include <filesystem>
#include <system_error>

#include "Process/ProcessRunner.h"

namespace kelvra {

namespace {

std::string workingDirectoryOf(std::optional<std::string> cwd) {
    if (cwd)
        return std::move(*cwd);
    std::error_code error;
    auto current = std::filesystem::current_path(error);
    return error ? std::string("/") : current.string();
}

} // namespace

QCoro::Task<AutomationScheduler::ProcessResult> AutomationScheduler::runProcess(ProcessRequest request) {
    // Built before the co_await: GCC 12 miscompiles aggregate temporaries inside one.
    ProcessRunner::Request runnerRequest;
    runnerRequest.executable = std::move(request.executable);
    runnerRequest.arguments = std::move(request.arguments);
    runnerRequest.directory = workingDirectoryOf(std::move(request.cwd));
    runnerRequest.environment =
        request.environment ? std::move(*request.environment) : ProcessEnvironment::current();
    runnerRequest.standardInput = std::move(request.stdinText);
    runnerRequest.timeout = request.timeout;
    auto result = co_await ProcessRunner::run(std::move(runnerRequest));
    if (result.ending == ProcessRunner::Ending::startFailed)
        co_return LaunchFailure{std::move(result.standardError)};
    co_return ProcessOutput{result.status, std::move(result.standardOutput), std::move(result.standardError),
                            result.ending == ProcessRunner::Ending::timedOut};
}

} // namespace kelvra
