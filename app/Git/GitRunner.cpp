#include "Git/GitRunner.h"

#include "Process/ToolSearchPath.h"

namespace kelvra {

namespace {

ProcessRunner::Request processRequest(GitRunner::Request request) {
    return {std::move(request.executable),
            std::move(request.arguments),
            std::move(request.directory),
            GitRunner::childEnvironment(request.extraEnvironment),
            std::move(request.standardInput),
            request.timeout,
            std::nullopt};
}

} // namespace

ProcessEnvironment GitRunner::childEnvironment(const Environment& extraEnvironment) {
    auto environment = ProcessEnvironment::current();
    environment.set("PATH", ToolSearchPath::pathVariable())
        .set("GIT_OPTIONAL_LOCKS", "0")
        .set("HOMEBREW_NO_AUTO_UPDATE", "1")
        .apply(extraEnvironment);
    return environment;
}

GitRunner::Output GitRunner::runBlocking(const Request& request) {
    return ProcessRunner::runBlocking(processRequest(request));
}

QCoro::Task<GitRunner::Output> GitRunner::run(Request request) {
    return ProcessRunner::run(processRequest(std::move(request)));
}

std::vector<std::string> GitRunner::gitArguments(std::vector<std::string> arguments) {
    std::vector<std::string> full{"-c", "diff.autoRefreshIndex=false", "-c", "core.quotePath=false"};
    full.insert(full.end(), std::make_move_iterator(arguments.begin()),
                std::make_move_iterator(arguments.end()));
    return full;
}

QCoro::Task<GitRunner::Output> GitRunner::git(std::vector<std::string> arguments, std::string directory,
                                              Environment extraEnvironment,
                                              std::optional<std::string> standardInput,
                                              std::chrono::duration<double> timeout) {
    return run({kGitExecutable, gitArguments(std::move(arguments)), std::move(directory),
                std::move(extraEnvironment), std::move(standardInput), timeout});
}

GitRunner::Output GitRunner::gitBlocking(std::vector<std::string> arguments, std::string directory,
                                         std::chrono::duration<double> timeout) {
    return runBlocking({kGitExecutable,
                        gitArguments(std::move(arguments)),
                        std::move(directory),
                        {},
                        std::nullopt,
                        timeout});
}

std::optional<std::string> GitRunner::ghExecutable() {
    return ToolSearchPath::find("gh");
}

} // namespace kelvra
