#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CrewTestApp.h"
#include "crew-kit/CrewCLI.h"
#include "crew-kit/CrewTransport.h"
#include "support/HostileRequests.h"
#include "support/PipedChild.h"
#include "support/TempDir.h"

namespace kelvra::crew {
namespace {

using Run = test::PipedChild::Finished;

// Runs the built kelvra-crew with exactly the given environment and standard input.
Run runCrew(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const std::string& input = "") {
    std::vector<std::string> argv{KELVRA_CREW_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    test::PipedChild crew(argv, environment);
    crew.write(input);
    return crew.finish();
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
    [](const auto& row) { return std::string(row.param.name); });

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

struct HostileLineRow {
    const char* name;
    std::string (*line)();
    std::string reply;
};

void PrintTo(const HostileLineRow& row, std::ostream* out) {
    *out << row.name;
}

class CrewToolHostileLine : public ::testing::TestWithParam<HostileLineRow> {};

// The line is answered, the next request too, and the server never held the line whole.
TEST_P(CrewToolHostileLine, IsAnsweredWithAnErrorAndServingGoesOn) {
    test::TempDir home{"crew-home"};
    test::PipedChild crew({KELVRA_CREW_BINARY, "mcp"}, {"HOME=" + home.path().string()});
    crew.write(GetParam().line() + "\n{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}\n");
    EXPECT_EQ(crew.readLine(), GetParam().reply);
    EXPECT_EQ(crew.readLine(), R"({"jsonrpc":"2.0","id":2,"result":{}})");
    EXPECT_LT(crew.peakResidentKiB(), 64 * 1024);
    const auto finished = crew.finish();
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(finished.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CrewToolHostileLine,
    ::testing::Values(
        HostileLineRow{"Nested200000Deep", [] { return test::deeplyNestedRequest(200000); },
                       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        HostileLineRow{
            "Line64MiB", [] { return test::oversizedRequest(64 << 20); },
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error: message longer than 4194304 bytes"}})"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra::crew
