// The cursor as the frame shows it: position, visibility, shape and blinking.
#include <gtest/gtest.h>

#include "Terminal/Ghostty/GhosttyGridEngine.h"

using namespace kelvra;
using Shape = TerminalCursorAppearance::Shape;

TEST(GhosttyCursor, HiddenCursorLeavesTheFrameWithoutOne) {
    auto engine = GhosttyGridEngine::create(20, 4);
    engine->feedRaw("ab\r\ncd\x1B[?25l");
    EXPECT_FALSE(engine->cursorVisible());
    EXPECT_FALSE(TerminalGridFrame::fromGrid(*engine).cursor);
    engine->feedRaw("\x1B[?25h");
    const auto frame = TerminalGridFrame::fromGrid(*engine);
    ASSERT_TRUE(frame.cursor);
    EXPECT_EQ(frame.cursor->row, 1);
    EXPECT_EQ(frame.cursor->column, 2);
}

TEST(GhosttyCursor, NewEngineHasABlinkingBlockAtHome) {
    auto engine = GhosttyGridEngine::create(20, 4);
    const auto frame = TerminalGridFrame::fromGrid(*engine);
    ASSERT_TRUE(frame.cursor);
    EXPECT_EQ(frame.cursor->appearance, (TerminalCursorAppearance{Shape::block, true}));
    EXPECT_EQ(frame.viewportTop, 0);
    EXPECT_EQ(frame.columns, 20);
}

namespace {

struct ShapeCase {
    const char* name;
    std::string sequence;
    TerminalCursorAppearance appearance;
};

class CursorShape : public ::testing::TestWithParam<ShapeCase> {};

} // namespace

TEST_P(CursorShape, FrameShowsIt) {
    auto engine = GhosttyGridEngine::create(20, 4);
    engine->feedRaw(GetParam().sequence);
    const auto frame = TerminalGridFrame::fromGrid(*engine);
    ASSERT_TRUE(frame.cursor);
    EXPECT_EQ(frame.cursor->appearance, GetParam().appearance);
}

INSTANTIATE_TEST_SUITE_P(Decscusr, CursorShape,
                         ::testing::Values(ShapeCase{"SteadyBlock", "\x1B[2 q", {Shape::block, false}},
                                           ShapeCase{"BlinkingUnderline", "\x1B[3 q", {Shape::underline, true}},
                                           ShapeCase{"SteadyUnderline", "\x1B[4 q", {Shape::underline, false}},
                                           ShapeCase{"BlinkingBar", "\x1B[5 q", {Shape::bar, true}},
                                           ShapeCase{"SteadyBar", "\x1B[6 q", {Shape::bar, false}},
                                           ShapeCase{"BlinkModeOff", "\x1B[?12l", {Shape::block, false}}),
                         [](const auto& row) { return std::string(row.param.name); });
