#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "Git/GitReviewModel.h"
#include "support/GitCommandTrace.h"
#include "support/GitRepoFixture.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

// What the review model's tests share: waiting for its loads, telling its own git commands from
// its loads, a gh stand-in, and a repository with a bare origin that someone else pushes to as well.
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

// The commands other than those of the snapshot and history loads, in the order they started.
inline bool isLoadCommand(const std::vector<std::string>& command) {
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
    // The snapshot's patches (only loads pass configuration of their own) and counts, and the
    // history log.
    return command[0] == "-c" || (command[0] == "diff" && command.size() > 1 && command[1] == "--numstat") ||
           (command[0] == "log" && command.size() > 1 && command[1].starts_with("--format=%H%x1f"));
}

inline std::vector<std::vector<std::string>> operationCommands(const GitCommandTrace& trace) {
    std::vector<std::vector<std::string>> result;
    for (auto& command : trace.commands())
        if (!isLoadCommand(command))
            result.push_back(std::move(command));
    return result;
}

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
