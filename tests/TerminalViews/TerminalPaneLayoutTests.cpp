#include "TerminalViews/TerminalPaneLayout.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

using namespace TerminalPaneLayout;

TEST(TerminalPaneLayout, NativeTerminalAlwaysGridOtherwiseGridExactlyOnTheAlternateScreen) {
    EXPECT_EQ(mode(true, false), Mode::nativeGrid);
    EXPECT_EQ(mode(true, true), Mode::nativeGrid);
    EXPECT_EQ(mode(false, true), Mode::nativeGrid);
    EXPECT_EQ(mode(false, false), Mode::blocksLayout);
}

TEST(TerminalPaneLayout, AIChatOverPassthroughOverComposer) {
    struct Case {
        bool chat, agent, running;
        InputBar bar;
    };
    const Case cases[] = {
        {true, true, true, InputBar::aiChat},         {true, false, false, InputBar::aiChat},
        {false, true, false, InputBar::passthrough},  {false, false, true, InputBar::passthrough},
        {false, true, true, InputBar::passthrough},   {false, false, false, InputBar::composer},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inputBar(c.chat, c.agent, c.running), c.bar) << c.chat << c.agent << c.running;
}

TEST(TerminalPaneLayout, GridHintNamesTheAgentBeforeTheChat) {
    EXPECT_EQ(gridHint(true, true)->text, "Ctrl+Shift+I improve prompt");
    EXPECT_FALSE(gridHint(true, false)->accent);
    EXPECT_EQ(gridHint(false, true)->text, "AI session · Enter sends · Esc ends");
    EXPECT_TRUE(gridHint(false, true)->accent);
    EXPECT_FALSE(gridHint(false, false));
}

TEST(TerminalPaneLayout, PassthroughLabel) {
    EXPECT_EQ(passthroughLabel(CLIAgent::codex, "ignored"),
              QString::fromUtf8(CLIAgent(CLIAgent::codex).displayName().data()) +
                  " session — keyboard goes to the agent");
    EXPECT_EQ(passthroughLabel(std::nullopt, "  git commit -m x"), "git is running — keyboard goes to the program");
    EXPECT_EQ(passthroughLabel(std::nullopt, "   "), "command running — keyboard goes to the program");
    EXPECT_EQ(passthroughLabel(std::nullopt, std::nullopt), "command running — keyboard goes to the program");
}

TEST(TerminalPaneLayout, GridSizeFromTheViewport) {
    const TerminalCellMetrics::CellSize cell{8, 17};
    EXPECT_EQ(gridSize({800, 600}, cell), (std::pair{97, 35}));
    EXPECT_EQ(gridSize({24 + 8 + 7, 20}, cell), (std::pair{2, 2}));
    EXPECT_EQ(gridSize({10, 10}, cell), (std::pair{2, 2}));
    EXPECT_FALSE(gridSize({0, 600}, cell));
    EXPECT_FALSE(gridSize({800, -1}, cell));
}

TEST(TerminalPaneLayout, CopyBothHasThePromptAndNoTrailingNewline) {
    EXPECT_EQ(copyBothText("ls", "a\nb"), "$ ls\na\nb");
}

} // namespace
} // namespace kelvra
