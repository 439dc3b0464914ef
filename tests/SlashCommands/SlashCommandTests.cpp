#include "SlashCommands/SlashCommand.h"
#include "SlashCommands/SlashCommandInvocation.h"

#include "Workspaces/RowName.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

using namespace kelvra;

namespace {

struct FrontmatterRow {
    std::string name;
    std::string text;
    std::map<std::string, std::string> metadata;
    std::optional<std::string> body; // none: the text unchanged
};

class Frontmatter : public testing::TestWithParam<FrontmatterRow> {};

TEST_P(Frontmatter, SplitsKeysFromBody) {
    const FrontmatterRow& row = GetParam();
    const auto split = SlashCommand::splitFrontmatter(row.text);
    EXPECT_EQ(split.metadata, row.metadata);
    EXPECT_EQ(split.body, row.body.value_or(row.text));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Frontmatter,
    testing::Values(
        FrontmatterRow{"DescriptionAndHint",
                       "---\ndescription: Review the diff\nargument-hint: [file]\n---\nCheck $1 carefully.\n",
                       {{"description", "Review the diff"}, {"argument-hint", "[file]"}},
                       "Check $1 carefully.\n"},
        FrontmatterRow{"PaddedOpeningDelimiter", "  ---  \nk: v\n---\nB", {{"k", "v"}}, "B"},
        FrontmatterRow{"BlankLineBeforeDelimiter", "\n---\nk: v\n---\nB", {}, std::nullopt},
        FrontmatterRow{"NoClosingLine", "---\nname: x\nno closing line", {}, std::nullopt},
        FrontmatterRow{"OnlyOpeningLine", "---", {}, std::nullopt},
        FrontmatterRow{"EmptyBlock", "---\n---\nBody", {}, "Body"},
        FrontmatterRow{"ClosingOnLastLine", "---\nkey: v\n---", {{"key", "v"}}, ""},
        FrontmatterRow{"BlankLinesAfterDelimiterStay", "---\nk: v\n---\n\nB\n", {{"k", "v"}}, "\nB\n"},
        FrontmatterRow{"KeyLowerCased", "---\nDescription: Mixed\n---\n", {{"description", "Mixed"}}, ""},
        FrontmatterRow{"EmptyValueIgnored", "---\ndescription:\n---\n", {}, ""},
        FrontmatterRow{"EmptyKeyIgnored", "---\n: value\n---\n", {}, ""},
        FrontmatterRow{"IndentedLineIgnored", "---\n  description: x\n---\n", {}, ""},
        FrontmatterRow{"TabIndentedLineRead", "---\n\tdescription: x\n---\n", {{"description", "x"}}, ""},
        FrontmatterRow{"LaterKeyWins", "---\ndescription: a\ndescription: b\n---\n", {{"description", "b"}}, ""},
        FrontmatterRow{"DoubleAroundSingleLosesBoth", "---\nk: \"'v'\"\n---\n", {{"k", "v"}}, ""},
        FrontmatterRow{"SingleAroundDoubleLosesSingle", "---\nk: '\"v\"'\n---\n", {{"k", "\"v\""}}, ""},
        FrontmatterRow{"LoneDoubleQuoteKept", "---\nk: \"\n---\n", {{"k", "\""}}, ""},
        FrontmatterRow{"TwoDoubleQuotesDropped", "---\nk: \"\"\n---\n", {}, ""},
        FrontmatterRow{"FurtherColonsInValue", "---\nurl: a:b:c\n---\n", {{"url", "a:b:c"}}, ""},
        FrontmatterRow{"HashIsNoComment", "---\n# note: x\n---\n", {{"# note", "x"}}, ""},
        FrontmatterRow{"ListIsLiteral", "---\ntools: [a, b]\nitems:\n  - a\n---\n", {{"tools", "[a, b]"}}, ""},
        FrontmatterRow{"CrLfTextHasNone", "---\r\ndescription: x\r\n---\r\nBody\r\n", {}, std::nullopt},
        // A bare LF after a CR LF still cuts: the first line is "---\r\n", which trims to "---".
        FrontmatterRow{"BareLineFeedStillCuts", "---\r\n\nk: v\n---\nB", {{"k", "v"}}, "B"}),
    [](const auto& row) { return test::rowName(row); });

struct NameRow {
    std::string name;
    std::string text;
    bool valid;
};

class CommandName : public testing::TestWithParam<NameRow> {};

TEST_P(CommandName, FollowsTheNameRule) {
    EXPECT_EQ(SlashCommandInvocation::isValidName(GetParam().text), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandName,
    testing::Values(NameRow{"Hyphenated", "review-pr", true}, NameRow{"Colon", "db:migrate", true},
                    NameRow{"Dot", "v2.fix", true}, NameRow{"Underscore", "a_b", true},
                    NameRow{"AccentedNfc", "caf\xC3\xA9", true}, NameRow{"AccentedNfd", "cafe\xCC\x81", true},
                    NameRow{"SharpS", "stra\xC3\x9F" "e", true}, NameRow{"Superscript", "x\xC2\xB2", true},
                    NameRow{"Cyrillic", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", true},
                    NameRow{"UpperCase", "Deploy", true}, NameRow{"Empty", "", false},
                    NameRow{"Space", "my command", false}, NameRow{"Slash", "a/b", false},
                    NameRow{"NoBreakSpace", "a\xC2\xA0" "b", false}, NameRow{"Plus", "a+b", false}),
    [](const auto& row) { return test::rowName(row); });

struct ParseRow {
    std::string name;
    std::string text;
    std::optional<SlashCommandInvocation> invocation;
};

class InvocationParse : public testing::TestWithParam<ParseRow> {};

TEST_P(InvocationParse, FindsNameAndArguments) {
    EXPECT_EQ(SlashCommandInvocation::parse(GetParam().text), GetParam().invocation);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InvocationParse,
    testing::Values(ParseRow{"TrimmedArguments", "  /review-pr  42 now ", SlashCommandInvocation{"review-pr", "42 now"}},
                    ParseRow{"NoArguments", "/db:migrate", SlashCommandInvocation{"db:migrate", ""}},
                    ParseRow{"LineBreakEndsName", "/fix\nline two", SlashCommandInvocation{"fix", "\nline two"}},
                    ParseRow{"NfdName", "/cafe\xCC\x81 x", SlashCommandInvocation{"cafe\xCC\x81", "x"}},
                    ParseRow{"SlashAlone", "/", std::nullopt}, ParseRow{"SpaceAfterSlash", "/ x", std::nullopt},
                    ParseRow{"NoSlash", "review", std::nullopt}, ParseRow{"SlashInName", "/a/b", std::nullopt}),
    [](const auto& row) { return test::rowName(row); });

struct ExpandRow {
    std::string name;
    std::string body;
    std::string arguments;
    std::string prompt;
};

class Expansion : public testing::TestWithParam<ExpandRow> {};

TEST_P(Expansion, FillsPlaceholders) {
    SlashCommand command;
    command.body = GetParam().body;
    EXPECT_EQ(command.expandedPrompt(GetParam().arguments), GetParam().prompt);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Expansion,
    testing::Values(ExpandRow{"MissingPositionalIsEmpty", "Fix $1 in $2", "  notes.txt  ", "Fix notes.txt in"},
                    ExpandRow{"EmptyArgumentsStillPlaceholder", "Run $ARGUMENTS now", "", "Run  now"},
                    ExpandRow{"AllArguments", "Run $ARGUMENTS now", " a  b ", "Run a  b now"},
                    ExpandRow{"TextRightAfterArguments", "$ARGUMENTSX", "a", "aX"},
                    ExpandRow{"LowerCaseIsNoPlaceholder", "$arguments", "a", "$arguments\n\na"},
                    ExpandRow{"AppendedWithoutPlaceholder", "Summarise the diff.", "focus on tests",
                              "Summarise the diff.\n\nfocus on tests"},
                    ExpandRow{"NothingAppendedWhenEmpty", "Summarise the diff.", "", "Summarise the diff."},
                    ExpandRow{"TenIsUntouched", "Cost $10 and $1x", "a", "Cost $10 and ax"},
                    ExpandRow{"AdjacentPositionals", "$1$2", "a b", "ab"},
                    ExpandRow{"NinthArgument", "$9", "1 2 3 4 5 6 7 8 nine", "nine"},
                    ExpandRow{"ZeroIsUntouched", "$0", "", "$0"},
                    ExpandRow{"FinalDollar", "pay $", "", "pay $"},
                    ExpandRow{"DigitOfAnotherScript", "x $\xD9\xA2", "a b", "x b"},
                    ExpandRow{"QuotesDoNotGroup", "$2", "\"a b\" c", "b\""},
                    ExpandRow{"LineBreaksSeparateArguments", "$2", "a\nb", "b"}),
    [](const auto& row) { return test::rowName(row); });

} // namespace
