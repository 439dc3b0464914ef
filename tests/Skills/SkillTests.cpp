#include "Skills/Skill.h"

#include "Workspaces/RowName.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kelvra;

namespace {

struct NameRow {
    std::string name;
    std::string text;
    bool valid;
};

class SkillName : public testing::TestWithParam<NameRow> {};

TEST_P(SkillName, FollowsTheNameRule) {
    EXPECT_EQ(Skill::isValidName(GetParam().text), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SkillName,
    testing::Values(NameRow{"Hyphenated", "deploy-2", true}, NameRow{"LoneHyphen", "-", true},
                    NameRow{"DoubleHyphen", "a--b", true}, NameRow{"EdgeHyphens", "-tool-", true},
                    NameRow{"AccentedNfc", "caf\xC3\xA9", true}, NameRow{"AccentedNfd", "cafe\xCC\x81", true},
                    NameRow{"SharpS", "stra\xC3\x9F" "e", true}, NameRow{"Superscript", "x\xC2\xB2", true},
                    NameRow{"ArabicIndicDigit", "v\xD9\xA2", true}, NameRow{"SixtyFour", std::string(64, 'a'), true},
                    // 64 characters of which one is two code points long still passes.
                    NameRow{"SixtyFourWithNfd", std::string(63, 'a') + "e\xCC\x81", true},
                    NameRow{"SixtyFive", std::string(65, 'a'), false}, NameRow{"Empty", "", false},
                    NameRow{"Space", "My Skill", false}, NameRow{"Underscore", "my_skill", false},
                    NameRow{"UpperCase", "MySkill", false}, NameRow{"UpperAccent", "\xC3\x89t\xC3\xA9", false},
                    NameRow{"UpperNfd", "E\xCC\x81", false}, NameRow{"Dot", "a.b", false},
                    NameRow{"Slash", "a/b", false}, NameRow{"DotDot", "..", false}),
    [](const auto& row) { return test::rowName(row); });

struct ParseRow {
    std::string name;
    std::string folder;
    std::string markdown;
    bool parses;
    std::string description;
    std::optional<std::string> whenToUse;
    std::string body;
};

class SkillParse : public testing::TestWithParam<ParseRow> {};

TEST_P(SkillParse, ReadsOneSkillFile) {
    const ParseRow& row = GetParam();
    const auto skill = Skill::parse(row.markdown, row.folder, SkillScope::project, "/r", "/r/.claude/skills/x/SKILL.md");
    ASSERT_EQ(skill.has_value(), row.parses);
    if (!skill)
        return;
    EXPECT_EQ(skill->name, row.folder);
    EXPECT_EQ(skill->description, row.description);
    EXPECT_EQ(skill->whenToUse, row.whenToUse);
    EXPECT_EQ(skill->body, row.body);
    EXPECT_EQ(skill->markdown, row.markdown);
    EXPECT_EQ(skill->projectRoot, "/r");
    EXPECT_EQ(skill->id(), "/r/.claude/skills/x/SKILL.md");
}

const std::string kLong(200, 'd');

INSTANTIATE_TEST_SUITE_P(
    Table, SkillParse,
    testing::Values(
        ParseRow{"FrontMatterDescription", "deploy", "---\ndescription: Ship it\nwhen-to-use: releases\n---\n\nSteps\n",
                 true, "Ship it", "releases", "Steps"},
        ParseRow{"FirstLineDescription", "deploy", "Deploy the app\nStep 1", true, "Deploy the app", std::nullopt,
                 "Deploy the app\nStep 1"},
        ParseRow{"LongFirstLineCut", "deploy", kLong + "\nmore", true, std::string(160, 'd'), std::nullopt,
                 kLong + "\nmore"},
        ParseRow{"MarkdownMarksStay", "deploy", "  # Deploy  \nbody", true, "# Deploy", std::nullopt, "# Deploy  \nbody"},
        ParseRow{"KeysLowerCased", "deploy", "---\nWhen-To-Use: x\n---\nB", true, "B", "x", "B"},
        ParseRow{"DashedKeyFirst", "deploy", "---\nwhen_to_use: under\nwhen-to-use: dash\n---\nB", true, "B", "dash",
                 "B"},
        ParseRow{"UnderscoreKey", "deploy", "---\nwhen_to_use: under\n---\nB", true, "B", "under", "B"},
        ParseRow{"NameKeyIgnored", "deploy", "---\nname: other\n---\nB", true, "B", std::nullopt, "B"},
        ParseRow{"EmptyBody", "deploy", "---\ndescription: x\n---\n", false, "", std::nullopt, ""},
        ParseRow{"WhiteSpaceBody", "deploy", "---\ndescription: x\n---\n \n\t\n", false, "", std::nullopt, ""},
        ParseRow{"FolderWithSpace", "My Skill", "Body", false, "", std::nullopt, ""},
        ParseRow{"FolderUnderscore", "my_skill", "Body", false, "", std::nullopt, ""},
        ParseRow{"FolderTooLong", std::string(65, 'a'), "Body", false, "", std::nullopt, ""}),
    [](const auto& row) { return test::rowName(row); });

struct MentionRow {
    std::string name;
    std::string text;
    std::optional<std::string> query;
};

class MentionQuery : public testing::TestWithParam<MentionRow> {};

TEST_P(MentionQuery, FindsTheMentionBeingTyped) {
    EXPECT_EQ(Skill::mentionQuery(GetParam().text), GetParam().query);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MentionQuery,
    testing::Values(MentionRow{"LoneHash", "fix #", ""}, MentionRow{"Word", "fix #deploy", "deploy"},
                    MentionRow{"TrailingSpace", "fix #deploy ", std::nullopt},
                    MentionRow{"TrailingLineBreak", "fix #deploy\n", std::nullopt},
                    MentionRow{"UpperCaseKept", "fix #Deploy", "Deploy"},
                    MentionRow{"SlashEndsIt", "see #a/b", std::nullopt}, MentionRow{"Empty", "", std::nullopt},
                    MentionRow{"HashInsideWord", "issue#12", std::nullopt},
                    MentionRow{"AfterTab", "x\t#a-1", "a-1"}, MentionRow{"AfterNoBreakSpace", "x\xC2\xA0#ab", "ab"},
                    MentionRow{"Accented", "#caf\xC3\xA9", "caf\xC3\xA9"},
                    MentionRow{"SixtyFour", "#" + std::string(64, 'a'), std::string(64, 'a')},
                    MentionRow{"SixtyFive", "#" + std::string(65, 'a'), std::nullopt},
                    MentionRow{"Underscore", "#a_b", std::nullopt}),
    [](const auto& row) { return test::rowName(row); });

struct RelativeRow {
    std::string name;
    std::string base;
    std::string target;
    std::string relative;
};

class RelativePath : public testing::TestWithParam<RelativeRow> {};

TEST_P(RelativePath, WritesTheTargetFromTheBase) {
    EXPECT_EQ(Skill::relativePath(GetParam().base, GetParam().target), GetParam().relative);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RelativePath,
    testing::Values(RelativeRow{"Inside", "/r/app", "/r/app/.claude/skills/x/SKILL.md", ".claude/skills/x/SKILL.md"},
                    RelativeRow{"Same", "/r/app", "/r/app", "."},
                    RelativeRow{"Sibling", "/r/app/sub", "/r/lib/x", "../../lib/x"},
                    RelativeRow{"OnlyRootShared", "/Users/a", "/tmp/x", "/tmp/x"},
                    RelativeRow{"OnlyRootSharedKeptAsGiven", "/Users/a", "/tmp//x/", "/tmp//x/"},
                    RelativeRow{"DotsResolved", "/r/app/./sub/..", "/r/app/f", "f"},
                    RelativeRow{"RepeatedSeparators", "/r//app/", "/r/app//f", "f"},
                    RelativeRow{"TargetAbove", "/r/app/sub", "/r/app", ".."}),
    [](const auto& row) { return test::rowName(row); });

} // namespace
