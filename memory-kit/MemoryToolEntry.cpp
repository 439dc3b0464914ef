#include "memory-kit/MemoryToolEntry.h"

#include "core/TextTrim.h"
#include "memory-kit/MemoryPaths.h"
#include "memory-kit/MemoryVersion.h"

#include <ostream>

namespace kelvra::memory {

namespace fs = std::filesystem;

namespace {

void log(std::ostream& err, const std::string& message) {
    err << kToolName << ": " << message << '\n';
    err.flush();
}

fs::path resolvedPath(const std::string& text, const MemoryToolEntry::Context& context) {
    fs::path path;
    if (text == "~")
        path = context.home;
    else if (text.starts_with("~/"))
        path = context.home / text.substr(2);
    else
        path = text;
    if (path.is_relative())
        path = context.cwd / path;
    return path;
}

} // namespace

std::optional<MemoryToolEntry::Setup> MemoryToolEntry::setUp(const Context& context, std::ostream& out,
                                                             std::ostream& err) {
    std::optional<std::string> rootArg;
    std::optional<std::string> sessionsArg;
    const auto& arguments = context.arguments;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--root" || argument == "--sessions") {
            // The value is the next word whatever it looks like; a trailing option clears it.
            std::optional<std::string> value;
            if (i + 1 < arguments.size())
                value = arguments[++i];
            (argument == "--root" ? rootArg : sessionsArg) = value;
        } else if (argument == "--version") {
            out << kToolName << ' ' << kToolVersion << '\n';
            out.flush();
            return std::nullopt;
        } else {
            log(err, "ignoring unknown argument " + argument);
        }
    }

    Setup setup;
    setup.repoRoot = MemoryPaths::findRepoRoot(context.cwd);
    const std::optional<std::string> environmentRoot = context.environment("KELVRA_MEMORY_ROOT");
    if (rootArg)
        setup.memoryRoot = resolvedPath(*rootArg, context);
    else if (environmentRoot && !environmentRoot->empty())
        setup.memoryRoot = resolvedPath(*environmentRoot, context);
    else if (!setup.repoRoot)
        setup.memoryRoot = context.home / globalStorePath;
    else
        setup.memoryRoot = *setup.repoRoot / MemoryPaths::repoRelativeMemoryPath;

    if (sessionsArg && setup.repoRoot) {
        const std::string key = MemoryPaths::repoKey(setup.repoRoot->string());
        std::size_t start = 0;
        while (start <= sessionsArg->size()) {
            std::size_t end = sessionsArg->find(':', start);
            if (end == std::string::npos)
                end = sessionsArg->size();
            const std::string piece = sessionsArg->substr(start, end - start);
            if (!piece.empty())
                setup.sessionsDirs.push_back(resolvedPath(piece, context) / key);
            start = end + 1;
        }
    }
    return setup;
}

int MemoryToolEntry::run(const Context& context, std::istream& in, std::ostream& out, std::ostream& err) {
    auto setup = setUp(context, out, err);
    if (!setup)
        return 0;
    MemoryNoteStore store(setup->memoryRoot);
    std::string message = "serving memory root " + store.root().string();
    if (!setup->sessionsDirs.empty()) {
        message += ", sessions ";
        for (std::size_t i = 0; i < setup->sessionsDirs.size(); ++i)
            message += (i > 0 ? ", " : "") + setup->sessionsDirs[i].string();
    }
    MemoryMCPServer server(MemoryMCPServer::Config{std::move(store), setup->sessionsDirs, serverName, kToolVersion});
    log(err, message);
    server.serve(in, out);
    return 0;
}

} // namespace kelvra::memory
