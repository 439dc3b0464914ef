#include "Isolation/IsolatedWorkspace.h"

#include "core/DataPaths.h"
#include "core/ProcessEnvironment.h"
#include "core/Uuid.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QThreadPool>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <vector>

namespace kelvra {

namespace {

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isMark(char32_t c) {
    const auto category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

std::optional<std::string> homeOfUser(const std::string& user) {
    if (user.empty())
        return DataPaths::homeDirectory().string();
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return std::string(found->pw_dir);
}

} // namespace

bool IsolatedWorkspace::isLexicalSubpath(std::string_view path, std::string_view base) {
    const std::string standardPath = standardizedPath(path);
    const std::string standardBase = standardizedPath(base);
    if (standardBase == "/")
        return !standardPath.empty() && standardPath.front() == '/';
    if (standardPath == standardBase)
        return true;
    return standardPath.size() > standardBase.size() && standardPath.starts_with(standardBase) &&
           standardPath[standardBase.size()] == '/';
}

std::optional<std::string> IsolatedWorkspace::resolvedWorkspacePath(std::string_view containerPath) {
    if (containerPath.empty() || containerPath.front() != '/')
        return std::nullopt;
    std::string standard = standardizedPath(containerPath);
    if (!isLexicalSubpath(standard, containerWorkspace))
        return std::nullopt;
    return standard;
}

std::optional<std::string> IsolatedWorkspace::resolvedHostDirectory(std::string_view hostPath) {
    if (hostPath.empty() || hostPath.front() != '/' || hostPath.find('\0') != std::string_view::npos)
        return std::nullopt;
    char resolved[PATH_MAX];
    if (!::realpath(std::string(hostPath).c_str(), resolved))
        return std::nullopt;
    std::string result(resolved);
    if (!isDirectory(result))
        return std::nullopt;
    return result;
}

std::optional<std::string> IsolatedWorkspace::hostPath(std::string_view containerPath,
                                                       std::string_view hostFolder) {
    const auto standard = resolvedWorkspacePath(containerPath);
    if (!standard)
        return std::nullopt;
    const std::string candidate = std::string(hostFolder) + standard->substr(containerWorkspace.size());
    const auto resolvedFolder = resolvedHostDirectory(hostFolder);
    const auto resolvedCandidate = resolvedHostDirectory(candidate);
    if (!resolvedFolder || !resolvedCandidate || !isLexicalSubpath(*resolvedCandidate, *resolvedFolder))
        return std::nullopt;
    return resolvedCandidate;
}

std::string IsolatedWorkspace::newContainerName() {
    std::string digits = Uuid::random().toString();
    std::erase(digits, '-');
    digits.resize(12);
    std::transform(digits.begin(), digits.end(), digits.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return std::string(containerNamePrefix) + digits;
}

bool IsolatedWorkspace::isValidContainerName(std::string_view name) {
    if (!name.starts_with(containerNamePrefix))
        return false;
    const std::string_view rest = name.substr(containerNamePrefix.size());
    if (rest.size() != 12)
        return false;
    for (char c : rest)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::string IsolatedWorkspace::sanitizedProfile(std::string_view profile) {
    const QString lowered = QString::fromUtf8(profile.data(), qsizetype(profile.size())).toLower();
    std::u32string kept;
    for (char32_t c : lowered.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || isMark(c))
            kept += c;
        else if (c == U' ' || c == U'-' || c == U'_')
            kept += U'-';
    }
    const auto first = kept.find_first_not_of(U'-');
    if (first == std::u32string::npos)
        return std::string(defaultProfile);
    const auto last = kept.find_last_not_of(U'-');
    kept = kept.substr(first, last - first + 1).substr(0, 32);
    return QString::fromUcs4(kept.data(), qsizetype(kept.size())).toStdString();
}

std::optional<std::string> IsolatedWorkspace::validatedHostFolder(std::string_view folder) {
    std::string expanded(folder);
    if (!expanded.empty() && expanded.front() == '~') {
        const std::size_t slash = expanded.find('/');
        const std::string user = expanded.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
        if (const auto home = homeOfUser(user))
            expanded = *home + (slash == std::string::npos ? std::string() : expanded.substr(slash));
    }
    if (expanded.empty() || !isDirectory(expanded))
        return std::nullopt;
    return expanded;
}

ShellLaunchSpec IsolatedWorkspace::launchSpec(const IsolationSpec& isolation, bool plain) {
    (void)isolation;
    (void)plain;
    ShellLaunchSpec spec;
    spec.executable = "/bin/bash";
    spec.arguments = {"-il"};
    spec.environment = ProcessEnvironment::current().variables();
    applyTerminalVariables(spec.environment, true);
    return spec;
}

std::optional<ProcessRunner::Request> IsolatedWorkspace::containerRemoval(std::string_view name) {
    if (!isValidContainerName(name))
        return std::nullopt;
    ProcessEnvironment environment = ProcessEnvironment::current();
    const auto& variables = environment.variables();
    const auto path = variables.find("PATH");
    const std::string searchPath = path != variables.end() ? path->second : "/usr/bin:/bin";
    environment.set("PATH", std::string(containerToolPathPrefix) + searchPath);
    ProcessRunner::Request request;
    request.executable = "/usr/bin/env";
    request.arguments = {"docker", "rm", "-f", std::string(name)};
    request.directory = "/";
    request.environment = std::move(environment);
    return request;
}

void IsolatedWorkspace::removeContainer(std::string_view name) {
    auto request = containerRemoval(name);
    if (!request)
        return;
    ProcessRunner::workerPool().start([request = std::move(*request)] { ProcessRunner::runBlocking(request); });
}

} // namespace kelvra
