#include <gtest/gtest.h>

#include <sstream>

#include "crew-kit/CrewCLI.h"
#include "crew-kit/CrewVersion.h"

namespace kelvra::crew {
namespace {

using Command = CrewCLI::Command;
using Outcome = std::variant<Command, CrewCLI::UsageError>;

struct ParseRow {
    const char* name;
    std::vector<std::string> arguments;
    Outcome expected;
};

CrewCLI::UsageError usage(const std::string& message) { return CrewCLI::UsageError{message}; }

class CrewCLIParse : public ::testing::TestWithParam<ParseRow> {};

TEST_P(CrewCLIParse, GivesTheCommandOrUsageError) {
    EXPECT_EQ(CrewCLI::parse(GetParam().arguments), GetParam().expected);
}

const std::string kSpawnUsage = "usage: kelvra-crew spawn <agent> [--name N] <task...>";
const std::string kSpawnNeedsTask = "spawn needs a task: kelvra-crew spawn <agent> [--name N] <task...>";
const std::string kReadUsage = "usage: kelvra-crew read <name> [--lines N]";

INSTANTIATE_TEST_SUITE_P(
    Rows, CrewCLIParse,
    ::testing::Values(
        ParseRow{"NoArgumentsIsHelp", {}, Command::of(Command::Kind::help)},
        ParseRow{"Help", {"help"}, Command::of(Command::Kind::help)},
        ParseRow{"DashDashHelp", {"--help", "x"}, Command::of(Command::Kind::help)},
        ParseRow{"DashH", {"-h"}, Command::of(Command::Kind::help)},
        ParseRow{"Version", {"version"}, Command::of(Command::Kind::version)},
        ParseRow{"DashDashVersion", {"--version"}, Command::of(Command::Kind::version)},
        ParseRow{"DashV", {"-v", "extra"}, Command::of(Command::Kind::version)},
        ParseRow{"Mcp", {"mcp", "--stdio"}, Command::of(Command::Kind::mcp)},
        ParseRow{"WhoamiIgnoresExtraWords", {"whoami", "a", "b"}, Command::operation(CrewOp::whoami)},
        ParseRow{"List", {"list"}, Command::operation(CrewOp::list)},
        ParseRow{"LsAlias", {"ls"}, Command::operation(CrewOp::list)},
        ParseRow{"Inbox", {"inbox"}, Command::operation(CrewOp::inbox)},
        ParseRow{"MessagesAlias", {"messages", "now"}, Command::operation(CrewOp::inbox)},
        ParseRow{"UpperCaseIsUnknown", {"Whoami"}, usage("unknown command \"Whoami\" — try kelvra-crew help")},
        ParseRow{"UnknownWord", {"lst"}, usage("unknown command \"lst\" — try kelvra-crew help")},
        ParseRow{"SendJoinsWords", {"send", "Bo", "hello", "there"},
                 Command::operation(CrewOp::send, {{"to", "Bo"}, {"message", "hello there"}})},
        ParseRow{"SendDashReadsStdin", {"send", "all", "-"}, Command::operation(CrewOp::send, {{"to", "all"}}, "message")},
        ParseRow{"SendDashWithWordsIsText", {"send", "all", "-", "x"},
                 Command::operation(CrewOp::send, {{"to", "all"}, {"message", "- x"}})},
        ParseRow{"SendWithoutMessage", {"send", "Bo"}, usage("usage: kelvra-crew send <to> <message...>")},
        ParseRow{"SendAlone", {"send"}, usage("usage: kelvra-crew send <to> <message...>")},
        ParseRow{"ReadName", {"read", "Bo"}, Command::operation(CrewOp::read, {{"name", "Bo"}})},
        ParseRow{"ReadLaterLinesWin", {"read", "Bo", "--lines", "10", "--lines", "+007"},
                 Command::operation(CrewOp::read, {{"name", "Bo"}, {"lines", "+007"}})},
        ParseRow{"ReadNegativeLinesPass", {"read", "Bo", "--lines", "-3"},
                 Command::operation(CrewOp::read, {{"name", "Bo"}, {"lines", "-3"}})},
        ParseRow{"ReadLinesWithoutValue", {"read", "Bo", "--lines"}, usage(kReadUsage)},
        ParseRow{"ReadLinesWithLetters", {"read", "Bo", "--lines", "1O"}, usage(kReadUsage)},
        ParseRow{"ReadLinesBeyond64Bits", {"read", "Bo", "--lines", "9223372036854775808"}, usage(kReadUsage)},
        ParseRow{"ReadOtherWord", {"read", "Bo", "now"}, usage(kReadUsage)},
        ParseRow{"ReadWithoutName", {"read"}, usage(kReadUsage)},
        ParseRow{"SpawnTask", {"spawn", "claude", "fix", "the", "bug"},
                 Command::operation(CrewOp::spawn, {{"agent", "claude"}, {"task", "fix the bug"}})},
        ParseRow{"SpawnNamed", {"spawn", "codex", "--name", "Cy", "go"},
                 Command::operation(CrewOp::spawn, {{"agent", "codex"}, {"name", "Cy"}, {"task", "go"}})},
        ParseRow{"SpawnNameLaterIsTask", {"spawn", "codex", "go", "--name", "Cy"},
                 Command::operation(CrewOp::spawn, {{"agent", "codex"}, {"task", "go --name Cy"}})},
        ParseRow{"SpawnNamedTaskFromStdin", {"spawn", "codex", "--name", "Cy", "-"},
                 Command::operation(CrewOp::spawn, {{"agent", "codex"}, {"name", "Cy"}}, "task")},
        ParseRow{"SpawnWithoutTask", {"spawn", "claude"}, usage(kSpawnNeedsTask)},
        ParseRow{"SpawnNamedWithoutTask", {"spawn", "claude", "--name", "Cy"}, usage(kSpawnNeedsTask)},
        ParseRow{"SpawnBareName", {"spawn", "claude", "--name"}, usage(kSpawnUsage)},
        ParseRow{"SpawnAlone", {"spawn"}, usage(kSpawnUsage)},
        ParseRow{"Interrupt", {"interrupt", "Bo"}, Command::operation(CrewOp::interrupt, {{"name", "Bo"}})},
        ParseRow{"InterruptTwoNames", {"interrupt", "Bo", "Cy"}, usage("usage: kelvra-crew interrupt <name>")},
        ParseRow{"Dismiss", {"dismiss", "Bo"}, Command::operation(CrewOp::dismiss, {{"name", "Bo"}})},
        ParseRow{"DismissNoName", {"dismiss"}, usage("usage: kelvra-crew dismiss <name>")}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CrewCLI, VersionLineNamesTheToolVersion) {
    EXPECT_EQ(std::string(CrewCLI::version), std::string(kToolName) + " " + kToolVersion);
}

TEST(CrewCLI, HelpTextAlignsDescriptionsAtColumn44) {
    std::istringstream lines(CrewCLI::helpText);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);)
        all.push_back(line);
    ASSERT_EQ(all.size(), 19u);
    EXPECT_NE(std::string(CrewCLI::helpText).back(), '\n');
    for (std::size_t i = 3; i < 17; ++i) {
        const auto& line = all[i];
        ASSERT_TRUE(line.starts_with("  ")) << line;
        if (line.size() > 43 && line.substr(0, 43).find_first_not_of(' ') != std::string::npos &&
            line.find("<task...>") == std::string::npos) {
            EXPECT_EQ(line[42], ' ') << line;
            EXPECT_NE(line[43], ' ') << line;
        }
    }
    EXPECT_EQ(all[6], std::string(43, ' ') + "use - as the message to read it from stdin");
}

} // namespace
} // namespace kelvra::crew
