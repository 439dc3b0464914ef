#include "Terminal/NativeCommandCapture.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

using Anchor = NativeCommandCapture::Anchor;

struct ExtractCase {
    const char* name;
    std::vector<std::string> rows;
    Anchor anchor;
    int cursorRow;
    std::optional<std::string> expected;
};

void PrintTo(const ExtractCase& row, std::ostream* out) {
    *out << row.name;
}

class NativeCommandExtract : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(NativeCommandExtract, ReadsTheCommandBackFromTheScreen) {
    const ExtractCase& row = GetParam();
    EXPECT_EQ(NativeCommandCapture::extract(row.rows, row.anchor, row.cursorRow), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, NativeCommandExtract,
    ::testing::Values(
        ExtractCase{"PromptSkippedTrailingBlanksDropped", {"$ ls -la      ", ""}, {0, 2, "$ "}, 0, "ls -la"},
        ExtractCase{"WrappedAfterScrollJoinedWithoutSpace",
                    {"old", "old", "old", "old", "user@host % echo aaaa", "bbbb   "},
                    {6, 12, "user@host % "}, 5, "echo aaaabbbb"},
        ExtractCase{"AnchorBelowCursorWithoutMatch", {"x", "y", "z"}, {2, 2, "> "}, 0, std::nullopt},
        ExtractCase{"OnlyThePrompt", {"$ "}, {0, 2, "$ "}, 0, std::nullopt},
        ExtractCase{"BlankPrefixUsesTheAnchor", {"   make", "  test"}, {1, 2, "  "}, 1, "test"},
        ExtractCase{"TrimmedPrefixMatchesIndentedPrompt", {"  ❯ git status"}, {0, 4, "❯ "}, 0, "git status"},
        ExtractCase{"CursorBeyondScreenIsClamped", {"$ pwd"}, {0, 2, "$ "}, 7, "pwd"},
        ExtractCase{"EmptyScreen", {}, {0, 0, ""}, 0, std::nullopt},
        ExtractCase{"NonAsciiColumnsCountCharacters", {"λ> café au lait"}, {0, 3, "λ> "}, 0, "café au lait"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(NativeCommandCapture, ProgrammaticCommandNeedsALineEnd) {
    EXPECT_EQ(NativeCommandCapture::programmaticCommand("make test\r"), "make test");
    EXPECT_EQ(NativeCommandCapture::programmaticCommand("  npm run build \n"), "npm run build");
    EXPECT_EQ(NativeCommandCapture::programmaticCommand("git status\r\n"), "git status");
    EXPECT_EQ(NativeCommandCapture::programmaticCommand("\r"), std::nullopt);
    EXPECT_EQ(NativeCommandCapture::programmaticCommand("\r\n"), std::nullopt);
    EXPECT_EQ(NativeCommandCapture::programmaticCommand(" \r"), std::nullopt);
    EXPECT_EQ(NativeCommandCapture::programmaticCommand("ls -la"), std::nullopt);
}

} // namespace
} // namespace kelvra
