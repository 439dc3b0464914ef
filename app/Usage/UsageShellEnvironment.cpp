#include "Usage/UsageShellEnvironment.h"

#include <cstdlib>

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "Process/ProcessRunner.h"
#include "Process/ToolSearchPath.h"

namespace kelvra {

UsageShellEnvironment::UsageShellEnvironment(std::string shell, std::chrono::duration<double> captureTimeout)
    : m_shell(std::move(shell)), m_captureTimeout(captureTimeout) {}

UsageShellEnvironment& UsageShellEnvironment::shared() {
    static UsageShellEnvironment environment([] {
        const char* shell = std::getenv("SHELL");
        return shell && ToolSearchPath::isExecutableFile(shell) ? std::string(shell)
                                                                : std::string("/bin/bash");
    }());
    return environment;
}

QCoro::Task<std::optional<std::string>> UsageShellEnvironment::value(std::string name) {
    return shared().lookup(std::move(name));
}

QCoro::Task<std::optional<std::string>> UsageShellEnvironment::lookup(std::string name) {
    const auto& own = ProcessEnvironment::current().variables();
    if (const auto found = own.find(name); found != own.end() && !found->second.empty())
        co_return found->second;
    const auto captured = co_await snapshot();
    if (const auto found = captured.find(name); found != captured.end() && !found->second.empty())
        co_return found->second;
    co_return std::nullopt;
}

QCoro::Task<UsageShellEnvironment::Variables> UsageShellEnvironment::snapshot() {
    QFuture<Variables> capture;
    {
        std::lock_guard lock(m_lock);
        if (!m_capture)
            m_capture = QtConcurrent::run(&ProcessRunner::workerPool(), [this] { return this->capture(); });
        capture = *m_capture;
    }
    co_return co_await capture;
}

UsageShellEnvironment::Variables UsageShellEnvironment::capture() const {
    ProcessRunner::Request request;
    request.executable = m_shell;
    request.arguments = {"-ilc", "printf '%s\\0' " + std::string(kBeginMarker) +
                                     "; /usr/bin/env -0; printf '%s\\0' " + std::string(kEndMarker)};
    request.directory = "/";
    request.environment = ProcessEnvironment::current();
    request.timeout = m_captureTimeout;
    const auto result = ProcessRunner::runBlocking(request);
    if (!result.succeeded())
        return {};
    return parse(result.standardOutput);
}

UsageShellEnvironment::Variables UsageShellEnvironment::parse(std::string_view text) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0; start <= text.size();) {
        auto end = text.find('\0', start);
        if (end == std::string_view::npos)
            end = text.size();
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const auto begin = std::find(fields.begin(), fields.end(), kBeginMarker);
    if (begin == fields.end())
        return {};
    const auto end = std::find(fields.begin(), fields.end(), kEndMarker);
    Variables variables;
    for (auto field = begin + 1; field < end; ++field) {
        const auto equals = field->find('=');
        if (equals == std::string_view::npos || equals == 0)
            continue;
        variables[std::string(field->substr(0, equals))] = std::string(field->substr(equals + 1));
    }
    return variables;
}

} // namespace kelvra
