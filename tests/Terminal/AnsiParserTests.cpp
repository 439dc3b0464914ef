#include "Terminal/AnsiParser.h"

#include <gtest/gtest.h>

using namespace kelvra;

namespace {

using Tokens = std::vector<OwnedAnsiToken>;

OwnedAnsiToken text(std::string s) {
    OwnedAnsiToken t;
    t.kind = AnsiToken::Kind::text;
    t.text = std::move(s);
    return t;
}
OwnedAnsiToken ctl(std::uint8_t b) {
    OwnedAnsiToken t;
    t.kind = AnsiToken::Kind::control;
    t.control = b;
    return t;
}
OwnedAnsiToken osc(std::string payload) {
    OwnedAnsiToken t;
    t.kind = AnsiToken::Kind::osc;
    t.text = std::move(payload);
    return t;
}
OwnedAnsiToken esc(char32_t final, std::string intermediates = {}) {
    OwnedAnsiToken t;
    t.kind = AnsiToken::Kind::esc;
    t.final = final;
    t.intermediates = std::move(intermediates);
    return t;
}
OwnedAnsiToken csi(std::vector<std::int64_t> params, std::string intermediates, char32_t final, bool isPrivate = false) {
    OwnedAnsiToken t;
    t.kind = AnsiToken::Kind::csi;
    t.params = std::move(params);
    t.intermediates = std::move(intermediates);
    t.final = final;
    t.isPrivate = isPrivate;
    return t;
}
OwnedAnsiToken withGroups(OwnedAnsiToken t, std::vector<std::uint8_t> counts, std::vector<std::int64_t> values) {
    t.subParameterCounts = std::move(counts);
    t.subParameterValues = std::move(values);
    return t;
}

Tokens parse(AnsiParser& parser, const std::vector<std::string>& chunks) {
    Tokens tokens;
    for (const auto& chunk : chunks)
        parser.feed(chunk, [&](const AnsiToken& token) { tokens.emplace_back(token); });
    return tokens;
}

Tokens parse(const std::vector<std::string>& chunks) {
    AnsiParser parser;
    return parse(parser, chunks);
}

struct ParserCase {
    const char* name;
    std::vector<std::string> chunks;
    Tokens expected;
};

class AnsiParserTable : public ::testing::TestWithParam<ParserCase> {};

const std::string kEAcute = "\xC3\xA9";
const std::string kReplacement = "\xEF\xBF\xBD";

} // namespace

TEST_P(AnsiParserTable, Tokens) {
    EXPECT_EQ(parse(GetParam().chunks), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, AnsiParserTable,
    ::testing::Values(
        ParserCase{"TextAroundBell", {"ab\x07" "c"}, {text("ab"), ctl(7), text("c")}},
        ParserCase{"DelIsText", {"a\x7F" "b"}, {text("a\x7F" "b")}},
        ParserCase{"EveryC0ButEscIsControl", {std::string("\x00\x1A\x1C\x1F", 4)}, {ctl(0), ctl(0x1A), ctl(0x1C), ctl(0x1F)}},
        ParserCase{"SplitCharacterWaitsForItsEnd", {"\xC3", "\xA9"}, {text(kEAcute)}},
        ParserCase{"SplitCharacterAcrossControl", {"x\xE2\x82", "\r\xAC"}, {text("x"), ctl(13), text("\xE2\x82\xAC")}},
        ParserCase{"TruncatedLeadBecomesReplacement", {"\xC3x"}, {text(kReplacement + "x")}},
        ParserCase{"StrayContinuationBecomesReplacement", {"a\x80" "b"}, {text("a" + kReplacement + "b")}},
        ParserCase{"OverlongBecomesReplacement", {"\xC0\xAF"}, {text(kReplacement + kReplacement)}},
        ParserCase{"StreamEndingMidCharacterEmitsNothing", {"\xF0\x9F"}, {}},
        ParserCase{"OscEndedByBell", {"\x1B]133;D;0\x07"}, {osc("133;D;0")}},
        ParserCase{"OscEndedByStringTerminator", {"\x1B]133;D;0\x1B\\"}, {osc("133;D;0")}},
        ParserCase{"OscSplitOverThreeChunks", {"\x1B]0;ti", "tle\x1B", "\\after"}, {osc("0;title"), text("after")}},
        ParserCase{"EmptyOsc", {"\x1B]\x07"}, {osc("")}},
        ParserCase{"OscInvalidUtf8Repaired", {"\x1B]2;\xFF\x07"}, {osc("2;" + kReplacement)}},
        ParserCase{"OscInterruptedByCsi", {"\x1B]0;abc\x1B[2J"}, {csi({2}, "", 'J')}},
        ParserCase{"DcsSwallowedToBell", {"\x1BPq#0;2;0\x07" "x"}, {text("x")}},
        ParserCase{"ApcSwallowedToTerminator", {"\x1B_Gf=100;AAAA\x1B\\x"}, {text("x")}},
        ParserCase{"PmSwallowed", {"\x1B^secret\x1B\\"}, {}},
        ParserCase{"DcsInterruptedByCsi", {"\x1BPabc\x1B[m"}, {csi({0}, "", 'm')}},
        ParserCase{"EscEsc", {"\x1B\x1B"}, {esc(U'\x1B')}},
        ParserCase{"EscWithControlByte", {"\x1B\x07"}, {esc(U'\x07')}},
        ParserCase{"EscHighByteIsLatinCharacter", {"\x1B\xE9"}, {esc(U'\u00E9')}},
        ParserCase{"SaveCursor", {"\x1B" "7"}, {esc('7')}},
        ParserCase{"CharsetDesignationIsOneToken", {"\x1B(B\x1B[m"}, {esc('B', "("), csi({0}, "", 'm')}},
        ParserCase{"LineDrawingDesignation", {"\x1B(0q"}, {esc('0', "("), text("q")}},
        ParserCase{"TwoIntermediates", {"\x1B$(K"}, {esc('K', "$(")}},
        ParserCase{"DecAlignmentTest", {"\x1B#8"}, {esc('8', "#")}},
        ParserCase{"DesignationSplitAcrossChunks", {"\x1B", "(", "B"}, {esc('B', "(")}},
        ParserCase{"ControlInsideDesignationActs", {"\x1B(\nB"}, {ctl(10), esc('B', "(")}},
        ParserCase{"EscAbandonsDesignation", {"\x1B(\x1B[m"}, {csi({0}, "", 'm')}},
        ParserCase{"HighByteAbandonsDesignation", {"\x1B(\xC3\xA9"}, {text(kEAcute)}},
        ParserCase{"CsiWithoutParameters", {"\x1B[m"}, {csi({0}, "", 'm')}},
        ParserCase{"PrivateMode", {"\x1B[?2004h"}, {csi({2004}, "", 'h', true)}},
        ParserCase{"SecondaryDeviceAttributes", {"\x1B[>0q"}, {csi({0}, ">", 'q')}},
        ParserCase{"CursorStyle", {"\x1B[2 q"}, {csi({2}, " ", 'q')}},
        ParserCase{"PrivateModeQuery", {"\x1B[?1049$p"}, {csi({1049}, "$", 'p', true)}},
        ParserCase{"TrailingBeforeLeading", {"\x1B[=1$x"}, {csi({1}, "$=", 'x')}},
        ParserCase{"EmptyPiecesKept", {"\x1B[1;;3H"}, {csi({1, 0, 3}, "", 'H')}},
        ParserCase{"NegativeParameter", {"\x1B[-5A"}, {csi({-5}, "", 'A')}},
        ParserCase{"PlusSignParameter", {"\x1B[+5A"}, {csi({5}, "", 'A')}},
        ParserCase{"OverflowingParameterIsZero", {"\x1B[99999999999999999999A"}, {csi({0}, "", 'A')}},
        ParserCase{"LargestParameterKept", {"\x1B[9223372036854775807;-9223372036854775808A"},
                   {csi({INT64_MAX, INT64_MIN}, "", 'A')}},
        ParserCase{"ColonGroupReadsAsZeroWithGroups", {"\x1B[4:3m"}, {withGroups(csi({0}, "", 'm'), {2}, {4, 3})}},
        ParserCase{"ColonGroupBesidePlainParameters", {"\x1B[1;38:2::255:0:9;4m"},
                   {withGroups(csi({1, 0, 4}, "", 'm'), {0, 6, 0}, {38, 2, 0, 255, 0, 9})}},
        ParserCase{"CsiSplitAcrossChunks", {"\x1B[", "3", "8;5;20", "0m"}, {csi({38, 5, 200}, "", 'm')}},
        ParserCase{"PrivateModeSplitAcrossChunks", {"\x1B[", "?", "2", "5", "l"}, {csi({25}, "", 'l', true)}},
        ParserCase{"EighteenDigitsReadExactly", {"\x1B[123456789012345678;7H"}, {csi({123456789012345678, 7}, "", 'H')}},
        ParserCase{"LongRunOfZerosBeforeADigit", {"\x1B[00000000000000000000005A"}, {csi({5}, "", 'A')}},
        ParserCase{"QuestionMarkAfterTheFirstByteIsNotPrivate", {"\x1B[1?h"}, {csi({0}, "", 'h')}},
        ParserCase{"SecondQuestionMarkSpoilsTheParameter", {"\x1B[??5h"}, {csi({0}, "", 'h', true)}},
        ParserCase{"NumberCutByATrailingIntermediate", {"\x1B[12", "$p"}, {csi({12}, "$", 'p')}},
        ParserCase{"ControlInsideCsiIsPartOfBody", {"\x1B[1\n2H"}, {csi({0}, "", 'H')}},
        ParserCase{"TextFlushedBeforeEscape", {"ab\x1B[Kcd"}, {text("ab"), csi({0}, "", 'K'), text("cd")}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(AnsiParser, OverlongCsiIsAbandonedAndTheRestShowsAsText) {
    // 128 body bytes are kept; the 129th ends the sequence, so "23m" is read as ground text.
    EXPECT_EQ(parse({"\x1B[" + std::string(129, '1') + "23m"}), (Tokens{text("23m")}));
    EXPECT_EQ(parse({"\x1B[" + std::string(127, ';') + "m"}).at(0).params.size(), 128u);
}

TEST(AnsiParser, OverlongOscIsDiscardedToItsTerminator) {
    AnsiParser parser;
    Tokens tokens = parse(parser, {"\x1B]", std::string(AnsiParser::kMaxOscLength, 'a')});
    EXPECT_TRUE(tokens.empty());
    // Exactly the cap is still delivered...
    tokens = parse(parser, {"\x07"});
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].text.size(), AnsiParser::kMaxOscLength);
    // ...one byte more is not, and the parser is back in ground after the terminator.
    tokens = parse(parser, {"\x1B]", std::string(AnsiParser::kMaxOscLength / 2, 'b'),
                            std::string(AnsiParser::kMaxOscLength / 2 + 1, 'b'), "\x1B\\ok"});
    EXPECT_EQ(tokens, (Tokens{text("ok")}));
}

TEST(AnsiParser, HeldBackBytesWaitAcrossControlsAndEscapes) {
    // The first byte of é ends a chunk; a CSI comes before the second: the pending byte still
    // joins the next run.
    AnsiParser parser;
    EXPECT_EQ(parse(parser, {"a\xC3", "\x1B[m\xA9"}), (Tokens{text("a"), csi({0}, "", 'm'), text(kEAcute)}));
}

TEST(AnsiParser, ByteAtATimeGivesTheSameTokensAsOneChunk) {
    const std::string stream = "\x1B[1;31mred\x1B[0m caf\xC3\xA9\r\n\x1B]0;t\x07\x1B(Bq\x1B[?25l\xE4\xB8\xAD\x1B[2 q";
    std::vector<std::string> bytes;
    for (char c : stream)
        bytes.emplace_back(1, c);
    // Text runs are cut at chunk ends, so compare the concatenated text and the other tokens.
    auto normalise = [](const Tokens& tokens) {
        Tokens out;
        for (const auto& t : tokens) {
            if (t.kind == AnsiToken::Kind::text && !out.empty() && out.back().kind == AnsiToken::Kind::text)
                out.back().text += t.text;
            else
                out.push_back(t);
        }
        return out;
    };
    EXPECT_EQ(normalise(parse(bytes)), parse({stream}));
}

TEST(AnsiParser, TrailingPartialRuneLength) {
    EXPECT_EQ(AnsiParser::trailingPartialRuneLength(""), 0u);
    EXPECT_EQ(AnsiParser::trailingPartialRuneLength("ab"), 0u);
    EXPECT_EQ(AnsiParser::trailingPartialRuneLength("a\xC3"), 1u);
    EXPECT_EQ(AnsiParser::trailingPartialRuneLength("\xC3\xA9"), 0u);
    EXPECT_EQ(AnsiParser::trailingPartialRuneLength("\xF0\x9F\x98"), 3u);
    EXPECT_EQ(AnsiParser::trailingPartialRuneLength("\xF0\x9F\x98\x80"), 0u);
    EXPECT_EQ(AnsiParser::trailingPartialRuneLength("\x80\x80\x80\x80"), 0u);
    EXPECT_EQ(AnsiParser::trailingPartialRuneLength("a\xFF"), 0u);
}

TEST(AnsiParser, LongTextRunsAreOneTokenPerRun) {
    // The bulk scan must stop exactly at controls wherever they fall in a 16-byte block.
    for (std::size_t split = 0; split < 40; ++split) {
        std::string stream(40, 'x');
        stream[split] = '\n';
        Tokens expected;
        if (split > 0)
            expected.push_back(text(std::string(split, 'x')));
        expected.push_back(ctl(10));
        if (split < 39)
            expected.push_back(text(std::string(39 - split, 'x')));
        EXPECT_EQ(parse({stream}), expected) << split;
    }
    const std::string mixed = std::string(20, 'a') + kEAcute + std::string(20, 'b') + "\t";
    EXPECT_EQ(parse({mixed}), (Tokens{text(mixed.substr(0, mixed.size() - 1)), ctl(9)}));
}
