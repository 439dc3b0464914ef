#include "Agents/CLIAgentEvent.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvra {
namespace {

const std::string prefix = "notify;warp://cli-agent;";

CLIAgentEvent stopBy(const char* agent) {
    CLIAgentEvent event;
    event.type = CLIAgentEventType::stop;
    event.agent = agent;
    return event;
}

struct ParseRow {
    const char* name;
    std::string payload;
    std::optional<CLIAgentEvent> expected;
};

class ParseTest : public testing::TestWithParam<ParseRow> {};

TEST_P(ParseTest, ReadsThePayload) {
    EXPECT_EQ(CLIAgentEvent::parse(GetParam().payload), GetParam().expected) << GetParam().payload;
}

std::vector<ParseRow> parseRows() {
    std::vector<ParseRow> rows{
        {"Stop", prefix + R"({"v":1,"agent":"claude","event":"stop"})", stopBy("claude")},
        {"VersionTwo", prefix + R"({"v":2,"agent":"claude","event":"stop"})", std::nullopt},
        {"NoVersion", prefix + R"({"agent":"claude","event":"stop"})", std::nullopt},
        {"VersionAsString", prefix + R"({"v":"1","agent":"claude","event":"stop"})", std::nullopt},
        {"VersionAsFraction", prefix + R"({"v":1.5,"event":"stop"})", std::nullopt},
        {"EventOtherCase", prefix + R"({"v":1,"event":"Stop"})", std::nullopt},
        {"EventUnknown", prefix + R"({"v":1,"event":"finished"})", std::nullopt},
        {"EventMissing", prefix + R"({"v":1})", std::nullopt},
        {"EventNotString", prefix + R"({"v":1,"event":3})", std::nullopt},
        {"OptionalNotString", prefix + R"({"v":1,"event":"stop","agent":7})", std::nullopt},
        {"ToolInputNotObject", prefix + R"({"v":1,"event":"stop","tool_input":"ls"})", std::nullopt},
        {"EmptyBody", prefix, std::nullopt},
        {"NotJson", prefix + "hello", std::nullopt},
        {"JsonArray", prefix + "[1]", std::nullopt},
        {"TrailingGarbage", prefix + R"({"v":1,"event":"stop"} x)", std::nullopt},
        {"TwoFields", "notify;warp://cli-agent", std::nullopt},
        {"OneField", "notify", std::nullopt},
        {"NotNotify", R"(note;warp://cli-agent;{"v":1,"event":"stop"})", std::nullopt},
        {"OtherTitle", R"(notify;Build done;{"v":1,"event":"stop"})", std::nullopt},
        {"TitleWithSuffix", R"(notify;warp://cli-agent/;{"v":1,"event":"stop"})", std::nullopt},
        {"NullMemberIsAbsent", prefix + R"({"v":1,"agent":"claude","event":"stop","summary":null,"query":null})",
         stopBy("claude")},
        {"ExtraMembersIgnored", prefix + R"({"v":1,"agent":"claude","event":"stop","extra":[1,{}],"n":null})",
         stopBy("claude")},
        {"SessionIDSpelledUpperIsIgnored", prefix + R"({"v":1,"agent":"claude","event":"stop","sessionID":"x"})",
         stopBy("claude")},
    };

    CLIAgentEvent withSemicolons;
    withSemicolons.type = CLIAgentEventType::promptSubmit;
    withSemicolons.agent = "codex";
    withSemicolons.query = "a; b;c";
    rows.push_back({"SemicolonsInBody", prefix + R"({"v":1,"agent":"codex","event":"prompt_submit","query":"a; b;c"})",
                    withSemicolons});

    CLIAgentEvent full;
    full.type = CLIAgentEventType::permissionRequest;
    full.agent = "claude";
    full.sessionID = "S-1";
    full.response = "";
    full.summary = "";
    full.toolName = "Bash";
    full.toolInputPreview = "rm -rf build";
    rows.push_back({"SnakeCaseAndCommandPreview",
                    prefix + R"({"v":1,"agent":"claude","event":"permission_request","session_id":"S-1",)"
                             R"("response":"","summary":"","tool_name":"Bash",)"
                             R"("tool_input":{"command":"rm -rf build","file_path":"/a/b"}})",
                    full});

    CLIAgentEvent camel = full;
    camel.response.reset();
    camel.summary.reset();
    camel.toolInputPreview = "/a/b";
    rows.push_back({"CamelCaseAndPathPreview",
                    prefix + R"({"v":1,"agent":"claude","event":"permission_request","sessionId":"S-1",)"
                             R"("toolName":"Bash","toolInput":{"filePath":"/a/b"}})",
                    camel});

    CLIAgentEvent noPreview;
    noPreview.type = CLIAgentEventType::toolComplete;
    rows.push_back({"EmptyToolInput", prefix + R"({"v":1,"event":"tool_complete","tool_input":{}})", noPreview});

    const std::pair<const char*, CLIAgentEventType> names[] = {
        {"session_start", CLIAgentEventType::sessionStart},
        {"prompt_submit", CLIAgentEventType::promptSubmit},
        {"tool_complete", CLIAgentEventType::toolComplete},
        {"permission_replied", CLIAgentEventType::permissionReplied},
        {"question_asked", CLIAgentEventType::questionAsked},
        {"idle_prompt", CLIAgentEventType::idlePrompt},
    };
    for (const auto& [wire, type] : names) {
        CLIAgentEvent event;
        event.type = type;
        rows.push_back({wire, prefix + R"({"v":1,"event":")" + wire + "\"}", event});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Payloads, ParseTest, testing::ValuesIn(parseRows()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CLIAgentEventParse, CapsEveryTextFieldWithoutSplittingCharacters) {
    // "é" is two bytes: an odd cap position would fall inside one.
    std::string longText;
    for (int i = 0; i < 3000; ++i)
        longText += "\xC3\xA9";
    const auto event = CLIAgentEvent::parse(prefix + R"({"v":1,"event":"stop","query":")" + longText +
                                            R"(","tool_input":{"command":")" + longText + "\"}}");
    ASSERT_TRUE(event);
    ASSERT_TRUE(event->query && event->toolInputPreview);
    EXPECT_EQ(event->query->size(), CLIAgentEvent::fieldLimit);
    EXPECT_EQ(*event->query, longText.substr(0, CLIAgentEvent::fieldLimit));
    EXPECT_EQ(*event->toolInputPreview, *event->query);
}

TEST(CLIAgentEventParse, RefusesInvalidUtf8InTheBody) {
    EXPECT_EQ(CLIAgentEvent::parse(prefix + "{\"v\":1,\"event\":\"stop\",\"query\":\"\xFF\"}"), std::nullopt);
}

// Cuts the text of every OSC 777 sequence out of terminal output (terminated by BEL or ST).
std::vector<std::string> osc777Payloads(const std::string& output) {
    std::vector<std::string> payloads;
    const std::string start = "\x1b]777;";
    std::size_t at = 0;
    while ((at = output.find(start, at)) != std::string::npos) {
        const std::size_t body = at + start.size();
        const std::size_t end = output.find_first_of("\x07\x1b", body);
        if (end == std::string::npos)
            break;
        payloads.push_back(output.substr(body, end - body));
        at = end;
    }
    return payloads;
}

// Runs a shell command on a fresh pseudo-terminal and returns everything it wrote there.
std::string runOnPty(const std::string& command) {
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    EXPECT_GT(pid, 0);
    std::string output;
    char buffer[4096];
    while (true) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 10'000) <= 0)
            break;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // EIO once the child has closed the terminal
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return output;
}

TEST(CLIAgentEventParse, HookCommandOnARealTerminal) {
    // The same printf form the installed Claude Code hooks run.
    const std::string output = runOnPty(
        R"(printf '\033]777;notify;warp://cli-agent;{"v":1,"agent":"claude","event":"permission_request",)"
        R"("summary":"Waiting for permission"}\007' > /dev/tty 2>/dev/null || true)");
    const auto payloads = osc777Payloads(output);
    ASSERT_EQ(payloads.size(), 1u) << output;

    CLIAgentEvent expected;
    expected.type = CLIAgentEventType::permissionRequest;
    expected.agent = "claude";
    expected.summary = "Waiting for permission";
    EXPECT_EQ(CLIAgentEvent::parse(payloads.front()), expected);
}

} // namespace
} // namespace kelvra
