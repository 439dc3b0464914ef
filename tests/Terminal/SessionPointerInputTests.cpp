// The session's mouse, wheel and cursor-key modes, fed straight through consume() without a child.

#include "Terminal/TerminalSession.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

using Action = TerminalSession::MouseReportAction;

class SessionPointerInput : public ::testing::Test {
protected:
    TerminalSession session{Uuid::random(), std::nullopt, TerminalEnginePreference::builtin, true, std::nullopt};

    void feed(const std::string& bytes) { session.consume(std::string_view(bytes)); }
};

TEST_F(SessionPointerInput, MouseReportsFollowTheModesTheProgramSet) {
    EXPECT_EQ(session.mouseButtonPayload(Action::press, 2, 4, Qt::NoModifier), "");
    feed("\x1b[?1000h\x1b[?1006h");
    EXPECT_EQ(session.mouseButtonPayload(Action::press, 2, 4, Qt::NoModifier), "\x1b[<0;5;3M");
    EXPECT_EQ(session.mouseWheelPayload(-2, 0, 0), "\x1b[<64;1;1M\x1b[<64;1;1M");
    // A mode query names the mode but switches nothing.
    feed("\x1b[?1000$p");
    EXPECT_NE(session.mouseButtonPayload(Action::press, 0, 0, Qt::NoModifier), "");
    feed("\x1b[?1000l");
    EXPECT_EQ(session.mouseButtonPayload(Action::press, 0, 0, Qt::NoModifier), "");
}

TEST(SessionWheel, OnTheMainScreenScrollsAGridWithScrollback) {
    TerminalSession session{Uuid::random(), std::nullopt, TerminalEnginePreference::automatic, true, std::nullopt};
    ASSERT_TRUE(session.grid().supportsScrollback());
    std::string lines;
    for (int i = 1; i <= 200; ++i)
        lines += std::to_string(i) + "\r\n";
    session.consume(std::string_view(lines));
    const auto bottomTop = session.gridFrame().viewportTop;
    session.deliverWheel(-5, 0, 0);
    EXPECT_EQ(session.gridFrame().viewportTop, bottomTop - 5);
    session.scrollGridToBottom();
    EXPECT_EQ(session.gridFrame().viewportTop, bottomTop);
}

TEST_F(SessionPointerInput, ApplicationCursorKeysUntilFullReset) {
    EXPECT_FALSE(session.applicationCursorKeys());
    feed("\x1b[?1h");
    EXPECT_TRUE(session.applicationCursorKeys());
    feed("\x1b" "c");
    EXPECT_FALSE(session.applicationCursorKeys());
}

} // namespace
} // namespace kelvra
