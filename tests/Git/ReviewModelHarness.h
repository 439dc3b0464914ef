#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "Git/GitReviewModel.h"
#include "support/GitRepoFixture.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

// What the review model's tests share: waiting for its loads, reading back the git commands it
// ran, a gh stand-in, and a repository with a bare origin that someone else pushes to as well.
namespace kelvra::test {

inline bool settled(const GitReviewModel& model) {
    return waitUntil([&] { return !model.isLoading() && !model.isLoadingCommits(); }, std::chrono::seconds(60));
}

// The loaded file with that path; throws when the model has none.
inline const FileDiff& fileNamed(const GitReviewModel& model, const std::string& path) {
    for (const auto& file : model.files())
        if (file.path == path)
            return file;
    throw std::runtime_error("no file " + path);
}

// Runs the event loop until the task ends and hands back its value.
template <typename T> T awaited(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

// The git commands the application ran, read back from git's own trace: only those with the
// runner's fixed configuration (git's internal children have none), without that configuration.
class GitCommandTrace final {
public:
    GitCommandTrace() : m_file(m_dir.path() / "trace.json"), m_env("GIT_TRACE2_EVENT", m_file.c_str()) {}

    // The commands in the order they started.
    std::vector<std::vector<std::string>> commands() const {
        std::vector<std::vector<std::string>> result;
        for (const auto& event : events())
            if (event.isStart)
                result.push_back(event.command);
        return result;
    }

    // Commands whose first argument is one of the given ones, in order.
    std::vector<std::vector<std::string>> commands(const std::set<std::string>& firstArguments) const {
        std::vector<std::vector<std::string>> result;
        for (auto& command : commands())
            if (!command.empty() && firstArguments.count(command[0]))
                result.push_back(command);
        return result;
    }

    // The commands other than those of the snapshot and history loads.
    std::vector<std::vector<std::string>> operationCommands() const {
        std::vector<std::vector<std::string>> result;
        for (auto& command : commands())
            if (!isLoadCommand(command))
                result.push_back(command);
        return result;
    }

    // True when the first run of `first` had exited before the first run of `second` started, so
    // that `second` can have depended on its answer. Each process writes its own events to the
    // trace file as they happen, so the file's order is the order in time.
    bool exitedBeforeStart(const std::vector<std::string>& first, const std::vector<std::string>& second) const {
        std::optional<std::size_t> firstExit, secondStart;
        const auto all = events();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (!firstExit && !all[i].isStart && all[i].command == first)
                firstExit = i;
            if (!secondStart && all[i].isStart && all[i].command == second)
                secondStart = i;
        }
        return firstExit && secondStart && *firstExit < *secondStart;
    }

    static bool isLoadCommand(const std::vector<std::string>& command) {
        static const std::set<std::vector<std::string>> loads{
            {"rev-parse", "--abbrev-ref", "HEAD"},
            {"symbolic-ref", "--quiet", "--short", "HEAD"},
            {"branch", "--format=%(refname:short)"},
            {"status", "--porcelain", "-z"},
            {"diff", "--cached", "--numstat"},
            {"remote"},
            {"remote", "get-url", "origin"},
            {"rev-parse", "--abbrev-ref", "@{upstream}"},
            {"rev-list", "--left-right", "--count", "@{upstream}...HEAD"},
            {"stash", "list", "--format=%gd"},
            {"rev-list", "@{upstream}..HEAD", "-n", "51"},
        };
        if (command.empty() || loads.count(command))
            return true;
        // The snapshot's patches (only loads pass configuration of their own) and counts, and
        // the history log.
        return command[0] == "-c" || (command[0] == "diff" && command.size() > 1 && command[1] == "--numstat") ||
               (command[0] == "log" && command.size() > 1 && command[1].starts_with("--format=%H%x1f"));
    }

private:
    struct Event {
        bool isStart = true;
        std::vector<std::string> command;
    };

    std::vector<Event> events() const {
        std::vector<Event> result;
        std::map<std::string, std::vector<std::string>> started; // by session id
        std::ifstream in(m_file);
        for (std::string line; std::getline(in, line);) {
            const auto event = nlohmann::json::parse(line, nullptr, false);
            if (!event.is_object() || !event.contains("sid"))
                continue;
            const auto kind = event.value("event", "");
            const auto sid = event["sid"].get<std::string>();
            if (kind == "start") {
                const auto argv = event["argv"].get<std::vector<std::string>>();
                if (argv.size() < 5 || argv[1] != "-c" || argv[2] != "diff.autoRefreshIndex=false")
                    continue;
                std::vector<std::string> command(argv.begin() + 5, argv.end());
                started[sid] = command;
                result.push_back({true, std::move(command)});
            } else if (kind == "exit") {
                if (const auto found = started.find(sid); found != started.end())
                    result.push_back({false, found->second});
            }
        }
        return result;
    }

    TempDir m_dir;
    std::filesystem::path m_file;
    ScopedEnv m_env;
};

// A script named gh first on PATH: it logs each call's arguments, answers "pr create" with the
// recorded output and exit status, and fails every other call.
class FakeGh final {
public:
    FakeGh()
        : m_path(m_bin.path().string() + ":" + std::getenv("PATH")), m_env("PATH", m_path.c_str()) {
        const auto script = m_bin.write("gh", "#!/bin/sh\n"
                                              "here=$(dirname \"$0\")\n"
                                              "printf '%s\\n' \"$*\" >> \"$here/calls\"\n"
                                              "[ \"$1 $2\" = \"pr create\" ] || exit 1\n"
                                              "cat \"$here/stdout\"\n"
                                              "cat \"$here/stderr\" >&2\n"
                                              "exit \"$(cat \"$here/status\")\"\n");
        ::chmod(script.c_str(), 0755);
        answer("", "", 0);
    }

    void answer(const std::string& standardOutput, const std::string& standardError, int status) const {
        m_bin.write("stdout", standardOutput);
        m_bin.write("stderr", standardError);
        m_bin.write("status", std::to_string(status));
    }

    // The arguments of the "pr create" calls, one line each.
    std::vector<std::string> createCalls() const {
        std::vector<std::string> calls;
        std::ifstream in(m_bin.path() / "calls");
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("pr create"))
                calls.push_back(line);
        return calls;
    }

private:
    TempDir m_bin;
    std::string m_path;
    ScopedEnv m_env;
};

// A working repository on main whose origin is a bare repository, and a second clone of origin
// standing for someone else who pushes.
struct RepositoryWithOrigin {
    GitRepoFixture origin{"main", true};
    GitRepoFixture repo;

    RepositoryWithOrigin() {
        repo.commitFile("shared.txt", "one\ntwo\nthree\nfour\n", "first");
        repo.git({"remote", "add", "origin", origin.pathString()});
        repo.git({"push", "-q", "-u", "origin", "main"});
    }

    // The other clone, made on first use from origin's main.
    const GitRepoFixture& other() {
        if (!m_other) {
            m_other.emplace();
            m_other->git({"remote", "add", "origin", origin.pathString()});
            m_other->git({"fetch", "-q", "origin"});
            m_other->git({"checkout", "-q", "-B", "main", "origin/main"});
        }
        return *m_other;
    }

    // The other clone commits a file on main and pushes it; returns the new commit.
    std::string otherPushes(const std::string& file, const std::string& content) {
        const auto& clone = other();
        clone.git({"pull", "-q", "--ff-only", "origin", "main"});
        const auto sha = clone.commitFile(file, content, "other: " + file);
        clone.git({"push", "-q", "origin", "HEAD:main"});
        return sha;
    }

    std::string originHead(const std::string& branch = "main") const {
        return trimmedOutput(origin, {"rev-parse", "refs/heads/" + branch});
    }

    static std::string revisionOf(const GitRepoFixture& fixture, const std::string& revision) {
        return trimmedOutput(fixture, {"rev-parse", revision});
    }

    static std::string trimmedOutput(const GitRepoFixture& fixture, const std::vector<std::string>& arguments) {
        auto text = fixture.git(arguments);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    }

private:
    std::optional<GitRepoFixture> m_other;
};

} // namespace kelvra::test
