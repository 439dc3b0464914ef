#include "support/GitRepoFixture.h"

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kelvra::test {

GitRepoFixture::Result runProgram(const std::vector<std::string>& argv,
                                  const std::filesystem::path& directory) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const auto& argument : argv)
        args.push_back(const_cast<char*>(argument.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, argv.at(0).c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (error != 0) {
        ::close(fds[0]);
        throw std::runtime_error("cannot run " + argv.at(0));
    }
    GitRepoFixture::Result result;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            result.output.append(buffer, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

namespace {

// A fresh repository costs five git runs; most test programs make hundreds of the same two kinds.
// Each kind is made once per process and copied, which leaves the same files git would write.
const std::filesystem::path& repositoryTemplate(const std::string& initialBranch, bool bare) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, bool>, std::unique_ptr<TempDir>> templates;
    const std::lock_guard lock(mutex);
    auto& made = templates[{initialBranch, bare}];
    if (!made) {
        auto dir = std::make_unique<TempDir>("kelvra-git-template");
        const auto git = [&](std::vector<std::string> arguments) {
            arguments.insert(arguments.begin(), "/usr/bin/git");
            const auto result = runProgram(arguments, dir->path());
            if (result.status != 0)
                throw std::runtime_error("cannot make a template repository: " + result.output);
        };
        std::vector<std::string> init{"init", "-q", "-b", initialBranch};
        if (bare)
            init.push_back("--bare");
        git(init);
        git({"config", "user.name", "Kelvra Test"});
        git({"config", "user.email", "test@kelvra.invalid"});
        git({"config", "commit.gpgsign", "false"});
        git({"config", "tag.gpgsign", "false"});
        // No housekeeping after commits, fetches and pushes: on repositories this small it does
        // nothing but start more git processes.
        git({"config", "maintenance.auto", "false"});
        git({"config", "gc.auto", "0"});
        git({"config", "receive.autogc", "false"});
        made = std::move(dir);
    }
    return made->path();
}

} // namespace

GitRepoFixture::GitRepoFixture(const std::string& initialBranch, bool bare) : m_dir("kelvra-git") {
    std::filesystem::copy(repositoryTemplate(initialBranch, bare), path(), std::filesystem::copy_options::recursive);
}

GitRepoFixture::Result GitRepoFixture::tryGit(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{"/usr/bin/git"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runProgram(argv, path());
}

std::string GitRepoFixture::git(const std::vector<std::string>& arguments) const {
    auto result = tryGit(arguments);
    if (result.status != 0) {
        std::string command;
        for (const auto& argument : arguments)
            command += " " + argument;
        throw std::runtime_error("git" + command + " exited with " + std::to_string(result.status) + ": " +
                                 result.output);
    }
    return result.output;
}

std::filesystem::path GitRepoFixture::write(const std::filesystem::path& relative,
                                            const std::string& content) const {
    return m_dir.write(relative, content);
}

std::string GitRepoFixture::commitAll(const std::string& message) const {
    git({"add", "-A"});
    git({"commit", "-q", "--allow-empty", "-m", message});
    auto hash = git({"rev-parse", "HEAD"});
    while (!hash.empty() && hash.back() == '\n')
        hash.pop_back();
    return hash;
}

std::string GitRepoFixture::commitFile(const std::filesystem::path& relative, const std::string& content,
                                       const std::string& message) const {
    write(relative, content);
    return commitAll(message);
}

void GitRepoFixture::leaveUnmerged(const std::filesystem::path& relative) const {
    const std::string current = git({"symbolic-ref", "--short", "HEAD"});
    git({"checkout", "-q", "-b", "unmerged-other"});
    commitFile(relative, "other side\n", "other");
    git({"checkout", "-q", current.substr(0, current.find('\n'))});
    commitFile(relative, "this side\n", "this");
    if (tryGit({"merge", "-q", "unmerged-other"}).status == 0)
        throw std::runtime_error("the merge did not conflict");
}

} // namespace kelvra::test
