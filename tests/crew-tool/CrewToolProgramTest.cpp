#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "CrewTestApp.h"
#include "crew-kit/CrewCLI.h"
#include "crew-kit/CrewTransport.h"
#include "support/TempDir.h"

namespace kelvra::crew {
namespace {

struct Run {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the built kelvra-crew with exactly the given environment and standard input.
Run runCrew(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const std::string& input = "") {
    int inPipe[2], outPipe[2], errPipe[2];
    if (::pipe2(inPipe, O_CLOEXEC) || ::pipe2(outPipe, O_CLOEXEC) || ::pipe2(errPipe, O_CLOEXEC))
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    std::vector<std::string> argv{KELVRA_CREW_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argp, envp;
    for (auto& a : argv)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<std::string> env = environment;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (spawned != 0)
        throw std::runtime_error("spawn");
    (void)::write(inPipe[1], input.data(), input.size());
    ::close(inPipe[1]);
    Run run;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    while (open > 0 && ::poll(fds, 2, 30000) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
            if (count <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(count));
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class CrewToolProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_app.listener().start();
        m_app.setAnswer([](const CrewRequest& request, CrewSocketListener::Reply reply) {
            if (request.op == "dismiss") {
                reply(CrewResponse::failure("Only the orchestrator can dismiss."));
                return;
            }
            nlohmann::json args(request.args);
            reply(CrewResponse::success(request.op + " " + args.dump()));
        });
    }
    std::vector<std::string> crewEnvironment() const {
        return {"HOME=" + m_home.path().string(), "KELVRA_CREW_SOCKET=" + m_socket, "KELVRA_CREW_PANE=P1",
                "KELVRA_CREW_TOKEN=T1"};
    }

    test::TempDir m_dir{"crew"};
    test::TempDir m_home{"crew-home"};
    std::string m_socket = (m_dir.path() / "crew.sock").string();
    fixture::CrewTestApp m_app{m_socket};
};

TEST_F(CrewToolProgramTest, AnsweredOperationPrintsTheTextAndExitsZero) {
    const auto run = runCrew({"send", "Bo", "look", "at", "/tmp/x"}, crewEnvironment());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "send {\"message\":\"look at /tmp/x\",\"to\":\"Bo\"}\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(m_app.received().back(),
              CrewRequest("send", {{"to", "Bo"}, {"message", "look at /tmp/x"}}, "P1", "T1", "cli"));
}

TEST_F(CrewToolProgramTest, RefusalGoesToStandardErrorWithExitOne) {
    const auto run = runCrew({"dismiss", "Bo"}, crewEnvironment());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "kelvra-crew: Only the orchestrator can dismiss.\n");
}

TEST_F(CrewToolProgramTest, ShellOutsideAnyCrewGetsTheRefusalWithExitOne) {
    fixture::CrewTestApp stranger((m_dir.path() / "other.sock").string(), false, "This pane is not in a crew.");
    stranger.listener().start();
    const auto run = runCrew({"list"}, {"HOME=" + m_home.path().string(), "KELVRA_CREW_SOCKET=" + (m_dir.path() / "other.sock").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kelvra-crew: This pane is not in a crew.\n");
}

TEST_F(CrewToolProgramTest, UnreachableApplicationExits69) {
    const auto run = runCrew({"whoami"}, {"HOME=" + m_home.path().string(), "KELVRA_CREW_SOCKET=" + m_socket + ".gone"});
    EXPECT_EQ(run.status, 69);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("kelvra-crew: ") + CrewTransport::unreachableText + "\n");
    EXPECT_TRUE(m_app.received().empty());
}

TEST_F(CrewToolProgramTest, UsageErrorExits64WithoutContactingTheApplication) {
    const auto run = runCrew({"LIST"}, crewEnvironment());
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.err, "kelvra-crew: unknown command \"LIST\" — try kelvra-crew help\n");
    EXPECT_TRUE(m_app.received().empty());
}

TEST_F(CrewToolProgramTest, VersionAndHelpPrintToStandardOutput) {
    EXPECT_EQ(runCrew({"-v"}, {}).out, "kelvra-crew 1.1.0\n");
    const auto help = runCrew({}, {});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, std::string(CrewCLI::helpText) + "\n");
}

struct StdinRow {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    CrewArgs expected;
};

class CrewToolStdin : public CrewToolProgramTest, public ::testing::WithParamInterface<StdinRow> {};

TEST_P(CrewToolStdin, ReadsTheMessageOrTaskFromStandardInput) {
    const auto run = runCrew(GetParam().arguments, crewEnvironment(), GetParam().input);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(m_app.received().back().args, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CrewToolStdin,
    ::testing::Values(
        StdinRow{"TrimmedMessage", {"send", "all", "-"}, " \n  two\nlines \n\n", {{"to", "all"}, {"message", "two\nlines"}}},
        StdinRow{"EmptyInputStillSent", {"send", "all", "-"}, "", {{"to", "all"}, {"message", ""}}},
        StdinRow{"InvalidUtf8IsEmpty", {"send", "all", "-"}, "bad \xC3\x28 bytes", {{"to", "all"}, {"message", ""}}},
        StdinRow{"SpawnTask", {"spawn", "claude", "--name", "Cy", "-"}, "fix it\n",
                 {{"agent", "claude"}, {"name", "Cy"}, {"task", "fix it"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CrewToolProgramTest, McpModeServesUntilInputEndsAndWritesNothingToStandardError) {
    const auto run = runCrew({"mcp"}, crewEnvironment(),
                             "not json\n"
                             "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"list_agents\"}}\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32700,\"message\":\"Parse error\"}}\n"
              "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{\"content\":[{\"type\":\"text\",\"text\":\"list {}\"}],\"isError\":false}}\n");
    EXPECT_EQ(m_app.received().back().client, "mcp");
}

} // namespace
} // namespace kelvra::crew
