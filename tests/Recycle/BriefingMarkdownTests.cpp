#include "Recycle/BriefingInline.h"
#include "Recycle/BriefingMarkdown.h"

#include <gtest/gtest.h>

namespace kelvra {

namespace BriefingMarkdown {
void PrintTo(const Block& block, std::ostream* out) {
    std::visit(
        [&](const auto& b) {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, Heading>)
                *out << "heading " << b.level << " \"" << b.text.toStdString() << "\"";
            else if constexpr (std::is_same_v<T, Paragraph>)
                *out << "paragraph \"" << b.text.toStdString() << "\"";
            else if constexpr (std::is_same_v<T, Bullets> || std::is_same_v<T, Numbered>)
                *out << (std::is_same_v<T, Bullets> ? "bullets [" : "numbered [")
                     << b.items.join(QStringLiteral("|")).toStdString() << "]";
            else if constexpr (std::is_same_v<T, Code>)
                *out << "code \"" << b.text.toStdString() << "\"";
            else
                *out << "rule";
        },
        block);
}
} // namespace BriefingMarkdown

namespace {

using namespace BriefingMarkdown;

struct ParseRow {
    std::string name;
    QString text;
    std::vector<Block> blocks;
};

class Parse : public testing::TestWithParam<ParseRow> {};

TEST_P(Parse, GivesTheFlatBlocks) { EXPECT_EQ(parse(GetParam().text), GetParam().blocks); }

Block para(const char* text) { return Paragraph{QString::fromUtf8(text)}; }
Block bullets(QStringList items) { return Bullets{std::move(items)}; }
Block numbered(QStringList items) { return Numbered{std::move(items)}; }

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, Parse,
    testing::Values(
        ParseRow{"Empty", "", {}},
        ParseRow{"BlankLinesOnly", " \n\t\n\n", {}},
        ParseRow{"HeadingLevels",
                 "# Title\n## Title\n### Title\n#### Title\n##### Title\n###### Title",
                 {Heading{1, "Title"}, Heading{2, "Title"}, Heading{3, "Title"}, Heading{4, "Title"},
                  Heading{5, "Title"}, Heading{6, "Title"}}},
        ParseRow{"SevenHashesNoSpaceOrNoTextAreParagraphText", "####### Title\n#Title\n###",
                 {para("####### Title\n#Title\n###")}},
        ParseRow{"HeadingTextTrimmed", "#   Title  ", {Heading{1, "Title"}}},
        ParseRow{"HashThenTabIsNoHeading", "#\tTitle", {para("#\tTitle")}},
        ParseRow{"Rules", "---\n***\n___\n-----", {Rule{}, Rule{}, Rule{}, Rule{}}},
        ParseRow{"TwoDashesAreText", "--", {para("--")}},
        ParseRow{"SpacedDashesAreABullet", "- - -", {bullets({"- -"})}},
        ParseRow{"NumberedItems", "1. First\n2) Second\n1234. x", {numbered({"First", "Second", "x"})}},
        ParseRow{"NotNumbered", "12345. x\n1.x\n1.", {para("12345. x\n1.x\n1.")}},
        ParseRow{"UnicodeDigitsNumber", "\u0663. Arabic-Indic", {numbered({"Arabic-Indic"})}},
        ParseRow{"SpacesAfterTheMarkerStay", "-   spaced", {bullets({"  spaced"})}},
        ParseRow{"IndentedItemJoinsTheFlatList", "- top\n  - nested", {bullets({"top", "nested"})}},
        ParseRow{"BulletMarkers", "* star\n+ plus", {bullets({"star", "plus"})}},
        ParseRow{"ContinuationLine", "- item\n  continues here", {bullets({"item continues here"})}},
        ParseRow{"NumberedContinuation", "1. item\n  more", {numbered({"item more"})}},
        ParseRow{"ContinuationAfterBlankIsAParagraph", "- item\n\n  continues", {bullets({"item"}), para("  continues")}},
        ParseRow{"BulletThenNumberedSplits", "- a\n1. b", {bullets({"a"}), numbered({"b"})}},
        ParseRow{"NumberedThenBulletSplits", "1. a\n- b", {numbered({"a"}), bullets({"b"})}},
        ParseRow{"BlankLineSplitsAList", "- a\n\n- b", {bullets({"a"}), bullets({"b"})}},
        ParseRow{"ParagraphThenItem", "text\n- item", {para("text"), bullets({"item"})}},
        ParseRow{"ItemThenText", "- item\ntext", {bullets({"item"}), para("text")}},
        ParseRow{"ParagraphKeepsLineFeedAndIndentation", " first\n   second", {para(" first\n   second")}},
        ParseRow{"FenceWithLanguageKeepsIndentation", "```cpp\n  int x;\n\n# not a heading\n```",
                 {Code{"  int x;\n\n# not a heading"}}},
        ParseRow{"LastLineOpensAFence", "text\n```", {para("text"), Code{""}}},
        ParseRow{"UnclosedFenceTakesTheRest", "```\na\n- b", {Code{"a\n- b"}}},
        ParseRow{"CrLfLines", "# Title\r\n- a\r\n", {Heading{1, "Title"}, bullets({"a"})}}),
    [](const auto& info) { return info.param.name; });

using InlineRun = BriefingInline::Run;

InlineRun plain(const char* text) {
    InlineRun run;
    run.text = QString::fromUtf8(text);
    return run;
}
InlineRun styled(const char* text, void (*style)(InlineRun&)) {
    InlineRun run = plain(text);
    style(run);
    return run;
}

struct InlineRow {
    std::string name;
    QString text;
    std::vector<InlineRun> runs;
};

class Inline : public testing::TestWithParam<InlineRow> {};

TEST_P(Inline, GivesStyledRuns) {
    const auto runs = BriefingInline::interpret(GetParam().text);
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), GetParam().runs.size());
    for (std::size_t i = 0; i < runs->size(); ++i) {
        const InlineRun& got = (*runs)[i];
        const InlineRun& want = GetParam().runs[i];
        EXPECT_EQ(got, want) << i << ": \"" << got.text.toStdString() << "\" e" << got.emphasis << " s" << got.strong
                             << " c" << got.code << " x" << got.strikethrough << " l"
                             << got.link.value_or(QStringLiteral("-")).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Styles, Inline,
    testing::Values(
        InlineRow{"Emphasis", "a *b* _c_", {plain("a "), styled("b", [](InlineRun& r) { r.emphasis = true; }), plain(" "),
                                             styled("c", [](InlineRun& r) { r.emphasis = true; })}},
        InlineRow{"Strong", "**b** __c__", {styled("b", [](InlineRun& r) { r.strong = true; }), plain(" "),
                                             styled("c", [](InlineRun& r) { r.strong = true; })}},
        InlineRow{"Code", "run `make -j2` now", {plain("run "), styled("make -j2", [](InlineRun& r) { r.code = true; }),
                                                  plain(" now")}},
        InlineRow{"CodeKeepsMarkup", "`` a *b* `c` ``", {styled("a *b* `c`", [](InlineRun& r) { r.code = true; })}},
        InlineRow{"Strikethrough", "~~old~~ new", {styled("old", [](InlineRun& r) { r.strikethrough = true; }), plain(" new")}},
        InlineRow{"Link", "see [the docs](https://example.org/a)",
                  {plain("see "), styled("the docs", [](InlineRun& r) { r.link = QStringLiteral("https://example.org/a"); })}},
        InlineRow{"StrongInsideLink", "[**x**](u)", {styled("x", [](InlineRun& r) {
                      r.strong = true;
                      r.link = QStringLiteral("u");
                  })}},
        InlineRow{"BlockSyntaxIsLiteral", "# not\n- a list\n> quote\n1. one",
                  {plain("# not\n- a list\n> quote\n1. one")}},
        InlineRow{"WhiteSpaceKept", "a   b\n  c", {plain("a   b\n  c")}},
        InlineRow{"UnclosedMarksAreLiteral", "2 * 3 and snake_case_name and `tick", {plain("2 * 3 and snake_case_name and `tick")}},
        InlineRow{"EscapedMarks", "\\*not\\*", {plain("*not*")}},
        InlineRow{"HtmlIsText", "<b>x</b>", {plain("<b>x</b>")}}),
    [](const auto& info) { return info.param.name; });

TEST(BriefingInlineFormat, EachStyleSetsItsCharacterFormat) {
    InlineRun run = plain("x");
    run.strong = true;
    run.emphasis = true;
    run.strikethrough = true;
    run.code = true;
    run.link = QStringLiteral("https://example.org");
    const QTextCharFormat format = BriefingInline::format(run);
    EXPECT_EQ(format.fontWeight(), QFont::Bold);
    EXPECT_TRUE(format.fontItalic());
    EXPECT_TRUE(format.fontStrikeOut());
    EXPECT_TRUE(format.fontFixedPitch());
    EXPECT_TRUE(format.isAnchor());
    EXPECT_EQ(format.anchorHref(), QStringLiteral("https://example.org"));
    const QTextCharFormat none = BriefingInline::format(plain("x"));
    EXPECT_FALSE(none.hasProperty(QTextFormat::FontWeight));
    EXPECT_FALSE(none.isAnchor());
}

TEST(BriefingInlineFailure, TooDeepNestingIsShownPlainAndEscaped) {
    QString deep;
    for (int i = 0; i < 40; ++i)
        deep += QStringLiteral("[");
    deep += QStringLiteral("<x>");
    for (int i = 0; i < 40; ++i)
        deep += QStringLiteral("](u)");
    EXPECT_FALSE(BriefingInline::interpret(deep));
    const QString html = BriefingInline::html(deep, QStringLiteral("#ff0000"));
    EXPECT_NE(html.indexOf(QStringLiteral("&lt;x&gt;")), -1) << html.toStdString();
    EXPECT_EQ(html.indexOf(QStringLiteral("<a ")), -1);
}

TEST(BriefingInlineHtml, EscapesTextAndLinkDestinations) {
    const QString html = BriefingInline::html(QStringLiteral("[a<b](x\"onclick=y) **<i>**"), QStringLiteral("#123456"));
    EXPECT_EQ(html.indexOf(QStringLiteral("<i>")), -1) << html.toStdString();
    EXPECT_NE(html.indexOf(QStringLiteral("href=\"x&quot;onclick=y\"")), -1) << html.toStdString();
    EXPECT_NE(html.indexOf(QStringLiteral("<b>&lt;i&gt;</b>")), -1) << html.toStdString();
}

} // namespace
} // namespace kelvra
