#include "Input/PassthroughSkillMention.h"

#include "Workspaces/RowName.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace kelvra;

namespace {

using MentionKey = PassthroughSkillMention::Key;

Skill mentionSkill(const std::string& name) {
    Skill skill;
    skill.name = name;
    skill.description = name + " skill";
    skill.body = "Do " + name + ".";
    skill.sourcePath = "/skills/" + name + "/SKILL.md";
    return skill;
}

const std::vector<Skill> kMentionSkills{mentionSkill("refactor"), mentionSkill("reflect"), mentionSkill("release"),
                                        mentionSkill("deploy")};

std::vector<MentionKey> typing(const std::string& text) {
    std::vector<MentionKey> keys;
    for (char c : text)
        keys.push_back({c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : int(c), Qt::NoModifier, std::string(1, c),
                        std::nullopt});
    return keys;
}

MentionKey press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, std::string text = {},
                 std::optional<std::string> plain = std::nullopt) {
    return {key, modifiers, std::move(text), std::move(plain)};
}

std::vector<MentionKey> keys(std::initializer_list<std::vector<MentionKey>> parts) {
    std::vector<MentionKey> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// What the terminal receives, as text: passed keys (named in brackets when they type nothing or
// carry a modifier), "<DEL n>" for erasures and the inserted text.
class MentionTerminal {
public:
    explicit MentionTerminal(PassthroughSkillMention& mention) : m_mention(mention) {}

    void send(const MentionKey& key) {
        PassthroughSkillMention::Handlers handlers{
            [](const std::string& query) {
                std::vector<Skill> found;
                for (const Skill& skill : kMentionSkills)
                    if (skill.name.starts_with(query) || query.starts_with(skill.name))
                        found.push_back(skill);
                return found;
            },
            [](const Skill& skill) -> std::optional<std::string> {
                if (skill.name == "deploy")
                    return std::nullopt;
                return "/" + skill.name;
            },
            [this](std::size_t count) { m_received += "<DEL " + std::to_string(count) + ">"; },
            [this](const std::string& text) { m_received += text; }};
        if (m_mention.intercept(key, handlers))
            return;
        const bool plain = !key.text.empty() && !(key.modifiers & (Qt::ControlModifier | Qt::MetaModifier |
                                                                   Qt::AltModifier | Qt::ShiftModifier));
        m_received += plain ? key.text : "<" + name(key) + ">";
    }

    const std::string& received() const { return m_received; }

private:
    static std::string name(const MentionKey& key) {
        static const std::map<int, std::string> names{
            {Qt::Key_Return, "Return"}, {Qt::Key_Enter, "Enter"}, {Qt::Key_Tab, "Tab"},   {Qt::Key_Backtab, "Backtab"},
            {Qt::Key_Escape, "Esc"},    {Qt::Key_Up, "Up"},       {Qt::Key_Down, "Down"}, {Qt::Key_Left, "Left"},
            {Qt::Key_Backspace, "BS"},  {Qt::Key_F1, "F1"},       {Qt::Key_V, "V"},       {Qt::Key_C, "C"},
            {Qt::Key_F, "F"},           {Qt::Key_E, "E"}};
        std::string prefix;
        if (key.modifiers & Qt::ControlModifier)
            prefix += "Ctrl+";
        if (key.modifiers & Qt::MetaModifier)
            prefix += "Meta+";
        if (key.modifiers & Qt::AltModifier)
            prefix += "Alt+";
        if (key.modifiers & Qt::ShiftModifier)
            prefix += "Shift+";
        const auto found = names.find(key.key);
        return prefix + (found != names.end() ? found->second : key.text);
    }

    PassthroughSkillMention& m_mention;
    std::string m_received;
};

std::vector<std::string> namesOf(const std::vector<Skill>& skills) {
    std::vector<std::string> names;
    for (const Skill& skill : skills)
        names.push_back(skill.name);
    return names;
}

struct MentionRow {
    std::string name;
    std::vector<MentionKey> keys;
    std::string received;
    std::vector<std::string> matches;
    std::size_t selection = 0;
};

class SkillMentionKeys : public testing::TestWithParam<MentionRow> {};

TEST_P(SkillMentionKeys, FollowTheKeyTable) {
    PassthroughSkillMention mention;
    MentionTerminal terminal(mention);
    for (const auto& key : GetParam().keys)
        terminal.send(key);
    EXPECT_EQ(terminal.received(), GetParam().received);
    EXPECT_EQ(namesOf(mention.matches()), GetParam().matches);
    EXPECT_EQ(mention.selectionIndex(), GetParam().selection);
}

const std::vector<std::string> kRef{"refactor", "reflect"};

std::string backspaces(int count) {
    std::string received;
    for (int i = 0; i < count; ++i)
        received += "<BS>";
    return received;
}
const std::string kNinetyOneX(91, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, SkillMentionKeys,
    testing::Values(
        MentionRow{"ReturnAcceptsTheHighlightedSkill", keys({typing("#ref"), {press(Qt::Key_Down), press(Qt::Key_Return)}}),
                   "#ref<DEL 4>/reflect ", {}},
        MentionRow{"PopupOpensOnTheFirst", typing("#ref"), "#ref", kRef, 0},
        MentionRow{"TabAccepts", keys({typing("#rel"), {press(Qt::Key_Tab)}}), "#rel<DEL 4>/release ", {}},
        MentionRow{"ShiftTabAcceptsLikeTab", keys({typing("#ref"), {press(Qt::Key_Backtab, Qt::ShiftModifier)}}),
                   "#ref<DEL 4>/refactor ", {}},
        MentionRow{"KeypadEnterAccepts", keys({typing("#ref"), {press(Qt::Key_Enter, Qt::KeypadModifier)}}),
                   "#ref<DEL 4>/refactor ", {}},
        MentionRow{"ShiftReturnPassesAndForgets",
                   keys({typing("#ref"), {press(Qt::Key_Return, Qt::ShiftModifier)}, {press(Qt::Key_Backspace)}}),
                   "#ref<Shift+Return><BS>", {}},
        MentionRow{"ReturnWithoutPopupPasses", keys({typing("ls"), {press(Qt::Key_Return)}}), "ls<Return>", {}},
        MentionRow{"FirstEscapeClosesSecondPasses",
                   keys({typing("#ref"), {press(Qt::Key_Escape), press(Qt::Key_Escape)}}), "#ref<Esc>", {}},
        MentionRow{"TypingAfterEscapeReopens", keys({typing("#re"), {press(Qt::Key_Escape)}, typing("f")}), "#ref",
                   kRef},
        MentionRow{"UpOnTheFirstRowStays", keys({typing("#ref"), {press(Qt::Key_Up)}}), "#ref", kRef, 0},
        MentionRow{"DownOnTheLastRowStays",
                   keys({typing("#ref"), {press(Qt::Key_Down), press(Qt::Key_Down), press(Qt::Key_Down)}}), "#ref",
                   kRef, 1},
        MentionRow{"ArrowsWithoutPopupPassAndReset",
                   keys({typing("#q"), {press(Qt::Key_Down), press(Qt::Key_Backspace)}}), "#q<Down><BS>", {}},
        MentionRow{"PasteResets", keys({typing("#re"), {press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "\x16")},
                                        typing("f")}),
                   "#re<Ctrl+Shift+V>f", {}},
        MentionRow{"ControlCResets", keys({typing("#re"), {press(Qt::Key_C, Qt::MetaModifier, "\x03")}, typing("f")}),
                   "#re<Meta+C>f", {}},
        MentionRow{"CursorKeyResets", keys({typing("#re"), {press(Qt::Key_Left)}, typing("f")}), "#re<Left>f", {}},
        MentionRow{"KeyTypingNothingResets", keys({typing("#re"), {press(Qt::Key_F1)}, typing("f")}), "#re<F1>f", {}},
        MentionRow{"ControlCharacterResets", keys({typing("#re"), {press(Qt::Key_unknown, {}, "\x1b")}, typing("f")}),
                   "#re\x1b" "f", {}},
        MentionRow{"SpaceClosesBackspaceReopens", keys({typing("#ref "), {press(Qt::Key_Backspace)}}), "#ref <BS>", kRef},
        MentionRow{"AltBackspaceResets",
                   keys({typing("#ref"), {press(Qt::Key_Backspace, Qt::AltModifier), press(Qt::Key_Backspace)}}),
                   "#ref<Alt+BS><BS>", {}},
        MentionRow{"MentionAfterMoreThan96Characters", keys({typing(std::string(120, 'a') + " #ref")}),
                   std::string(120, 'a') + " #ref", kRef},
        MentionRow{"NinetySixCharactersKeepTheHash",
                   keys({typing("#ref " + kNinetyOneX), std::vector<MentionKey>(92, press(Qt::Key_Backspace))}),
                   "#ref " + kNinetyOneX + backspaces(92),
                   kRef},
        MentionRow{"TheNinetySeventhDropsTheHash",
                   keys({typing("#ref x" + kNinetyOneX), std::vector<MentionKey>(93, press(Qt::Key_Backspace))}),
                   "#ref x" + kNinetyOneX + backspaces(93),
                   {}},
        MentionRow{"SixtyFiveCharacterWordOffers", typing("#refactor" + std::string(56, 'x')),
                   "#refactor" + std::string(56, 'x'), {"refactor"}},
        MentionRow{"SixtySixCharacterWordOffersNothing", typing("#refactor" + std::string(57, 'x')),
                   "#refactor" + std::string(57, 'x'), {}},
        MentionRow{"UnderscoreOffersNothing", typing("#re_"), "#re_", {}},
        MentionRow{"FullStopOffersNothing", typing("#re."), "#re.", {}},
        MentionRow{"SkillThatCannotAttachClosesAndSwallows", keys({typing("#dep"), {press(Qt::Key_Tab)}}), "#dep", {}},
        MentionRow{"AfterAFailedAttachTypingReopens", keys({typing("#dep"), {press(Qt::Key_Tab)}, typing("l")}), "#depl",
                   {"deploy"}},
        MentionRow{"AltLetterResets", keys({typing("#re"), {press(Qt::Key_F, Qt::AltModifier, "f")}, typing("f")}),
                   "#re<Alt+F>f", {}},
        MentionRow{"AltComposedAsciiFeeds",
                   keys({typing("x "), {press(Qt::Key_3, Qt::AltModifier, "#", "3")}, typing("ref")}), "x <Alt+#>ref",
                   kRef},
        MentionRow{"AltComposedAccentResets",
                   keys({typing("#re"), {press(Qt::Key_E, Qt::AltModifier, "\xC3\xA9", "e")}, typing("f")}),
                   "#re<Alt+E>f", {}},
        MentionRow{"AltGrCharacterFeeds",
                   keys({typing("x "), {press(Qt::Key_NumberSign, Qt::GroupSwitchModifier, "#")}, typing("ref")}),
                   "x #ref", kRef}),
    [](const auto& row) { return test::rowName(row); });

TEST(SkillMentionSignals, AreSentOnlyWhenAValueChanges) {
    PassthroughSkillMention mention;
    int matchesChanges = 0;
    int selectionChanges = 0;
    mention.observe({[&] { ++matchesChanges; }, [&] { ++selectionChanges; }});
    MentionTerminal terminal(mention);
    terminal.send(press(Qt::Key_Backspace)); // nothing to delete, nothing offered
    terminal.send(press(Qt::Key_Left));
    EXPECT_EQ(matchesChanges, 0);
    for (const auto& key : typing("#ref"))
        terminal.send(key);
    EXPECT_EQ(matchesChanges, 3); // "#" all four, "#r" three, "#re" the same three, "#ref" two
    terminal.send(press(Qt::Key_Up)); // already on the first row
    EXPECT_EQ(selectionChanges, 0);
    terminal.send(press(Qt::Key_Down));
    terminal.send(press(Qt::Key_Down)); // already on the last row
    EXPECT_EQ(selectionChanges, 1);
    terminal.send(typing("x").front()); // "#refx": no skill; the selection goes back to 0
    EXPECT_EQ(matchesChanges, 4);
    EXPECT_EQ(selectionChanges, 2);
    terminal.send(typing("y").front()); // still nothing offered
    EXPECT_EQ(matchesChanges, 4);
    EXPECT_EQ(selectionChanges, 2);
}

} // namespace
