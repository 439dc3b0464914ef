// The OSC handler with a target that writes down what it is told, one line per call.
#include "Terminal/TerminalOscHandler.h"

#include "TerminalFeed.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <string>
#include <vector>

namespace kelvra {
namespace {

class RecordingTarget final : public TerminalOscHandler::Target {
public:
    std::vector<std::string> calls;
    TerminalQueryResponder::CursorPosition cursor{3, 10};

    void titleReceived(const std::string& title) override { calls.push_back("title " + title); }
    void workingDirectoryReported(std::string path) override { calls.push_back("directory " + path); }
    void notificationReceived(const std::string& body) override { calls.push_back("notification " + body); }
    void clipboardReceived(const std::string& text) override { calls.push_back("clipboard " + text); }
    void promptMarkReceived(const TerminalOscHandler::PromptMark& mark) override {
        calls.push_back("mark " + std::string(mark.kind) + " " + std::to_string(mark.exitCode));
    }
    void agentEventReceived(const CLIAgentEvent& event) override { calls.push_back("agent " + event.agent.value_or("")); }
    void commandReported(std::string command) override { calls.push_back("command " + command); }
    std::pair<Color, Color> queryColors() override { return {Color::fromRgb(0x102030), Color::fromRgb(0xFF8000)}; }
    TerminalQueryResponder::CursorPosition cursorPosition() override {
        calls.push_back("cursor asked");
        return cursor;
    }
    void reply(const std::string& bytes) override { calls.push_back("reply " + bytes); }
};

std::string base64(const std::string& text) { return QByteArray::fromStdString(text).toBase64().toStdString(); }

struct OscRow {
    const char* name;
    std::string payload;
    std::vector<std::string> calls;
};

class OscHandlerCommands : public ::testing::TestWithParam<OscRow> {};

TEST_P(OscHandlerCommands, PayloadBecomesTheseCalls) {
    RecordingTarget target;
    TerminalOscHandler handler(target);
    handler.handleOsc(GetParam().payload);
    EXPECT_EQ(target.calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, OscHandlerCommands,
    ::testing::Values(
        OscRow{"IconAndTitle", "0;vim main.cpp", {"title vim main.cpp"}},
        OscRow{"Title", "2;agent", {"title agent"}},
        OscRow{"EmptyTitleClears", "0;", {"title "}},
        OscRow{"TitleCutAtTheCap", "2;" + std::string(5000, 't'), {"title " + std::string(4096, 't')}},
        OscRow{"NumberNotDecimal", "x2;title", {}},
        OscRow{"UnknownNumber", "1337;anything", {}},
        OscRow{"DirectoryFromFileURL", "7;file://host/tmp/with%20space", {"directory /tmp/with space"}},
        OscRow{"DirectoryOfAnotherScheme", "7;http://example.com/elsewhere", {}},
        OscRow{"Notification", "9;Build finished", {"notification Build finished"}},
        OscRow{"NotifyWithTitle", "777;notify;Build;Done", {"notification Done"}},
        OscRow{"NotifyWithoutBody", "777;notify;Build", {}},
        OscRow{"Other777", "777;other;x;y", {}},
        OscRow{"AgentEvent", "777;notify;warp://cli-agent;{\"v\":1,\"agent\":\"claude\",\"event\":\"stop\"}",
               {"agent claude"}},
        OscRow{"ClipboardUnpadded", "52;c;aGk", {"clipboard hi"}},
        OscRow{"ClipboardReadNeverAnswered", "52;c;?", {}},
        OscRow{"ClipboardWithoutSelection", "52;aGk", {}},
        OscRow{"ClipboardNotText", "52;c;/w==", {}},
        OscRow{"PromptStart", "133;A", {"mark A 0"}},
        OscRow{"CommandEndWithCode", "133;D;3", {"mark D 3"}},
        OscRow{"CommandEndWithBadCode", "133;D;x", {"mark D 0"}},
        OscRow{"CommandReport", "6973;E;" + base64("ls -la"), {"command ls -la"}},
        OscRow{"CommandReportUnpadded", "6973;E;bm90IGJhc2U2NA", {}},
        OscRow{"BackgroundQuery", "11;?", {"reply \x1b]11;rgb:ffff/8080/0000\x1b\\"}},
        OscRow{"ForegroundQuery", "10;?", {"reply \x1b]10;rgb:1010/2020/3030\x1b\\"}},
        OscRow{"CursorColourIsTheForeground", "12;?", {"reply \x1b]12;rgb:1010/2020/3030\x1b\\"}},
        OscRow{"ColourBeingSet", "11;#123456", {}}),
    [](const auto& row) { return std::string(row.param.name); });

struct OscQueryRow {
    const char* name;
    std::string sequence;
    std::vector<std::string> calls; // empty: not a query, the sequence goes on
};

class OscHandlerQueries : public ::testing::TestWithParam<OscQueryRow> {};

// Hands every CSI sequence to the handler, as the session does before the screen sees it.
struct QuerySink {
    TerminalOscHandler& handler;
    std::vector<bool> answered;
    void handle(const AnsiToken& token) {
        if (token.kind == AnsiToken::Kind::csi)
            answered.push_back(handler.answerQuery(token));
    }
};

TEST_P(OscHandlerQueries, AnswersQueriesAndLetsTheRestGoOn) {
    RecordingTarget target;
    TerminalOscHandler handler(target);
    QuerySink sink{handler, {}};
    test::feed(sink, GetParam().sequence);
    EXPECT_EQ(target.calls, GetParam().calls);
    EXPECT_EQ(sink.answered, std::vector<bool>{!GetParam().calls.empty()});
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, OscHandlerQueries,
    ::testing::Values(OscQueryRow{"Status", "\x1b[5n", {"reply \x1b[0n"}},
                      OscQueryRow{"CursorFromTheTarget", "\x1b[6n", {"cursor asked", "reply \x1b[3;10R"}},
                      OscQueryRow{"PrimaryAttributes", "\x1b[c", {"reply \x1b[?62;22c"}},
                      OscQueryRow{"SecondaryAttributes", "\x1b[>c", {"reply \x1b[>0;276;0c"}},
                      OscQueryRow{"PrivateCursorQuery", "\x1b[?6n", {}},
                      OscQueryRow{"OtherStatus", "\x1b[7n", {}},
                      OscQueryRow{"EraseIsNoQuery", "\x1b[2J", {}}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra
