#include "Assistant/AssistantShortcut.h"

#include <nlohmann/json.hpp>

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace kelvra {
namespace {

using namespace ModifierFlag;

const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
const Qt::KeyboardModifiers meta = Qt::MetaModifier;
const Qt::KeyboardModifiers alt = Qt::AltModifier;
const Qt::KeyboardModifiers shiftKey = Qt::ShiftModifier;

struct RecordRow {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    std::optional<AssistantShortcut> expected;
};

class AssistantRecordTest : public testing::TestWithParam<RecordRow> {};

TEST_P(AssistantRecordTest, AcceptsOrRefuses) {
    const QKeyEvent event(QEvent::KeyPress, GetParam().key, GetParam().modifiers);
    EXPECT_EQ(AssistantShortcut::fromEvent(event), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, AssistantRecordTest,
    testing::Values(
        RecordRow{"ShiftLetterRefused", Qt::Key_K, shiftKey, std::nullopt},
        RecordRow{"ControlShiftKAccepted", Qt::Key_K, meta | shiftKey,
                  AssistantShortcut{"k", control | shift}},
        RecordRow{"CommandQRefused", Qt::Key_Q, ctrl, std::nullopt},
        RecordRow{"CommandShiftWRefused", Qt::Key_W, ctrl | shiftKey, std::nullopt},
        RecordRow{"CommandOptionHRefused", Qt::Key_H, ctrl | alt, std::nullopt},
        RecordRow{"CommandMRefused", Qt::Key_M, ctrl, std::nullopt},
        RecordRow{"ControlQAccepted", Qt::Key_Q, meta, AssistantShortcut{"q", control}},
        RecordRow{"ArrowRefused", Qt::Key_Up, ctrl, std::nullopt},
        RecordRow{"FunctionKeyRefused", Qt::Key_F5, ctrl, std::nullopt},
        RecordRow{"ReturnRefused", Qt::Key_Return, ctrl, std::nullopt},
        RecordRow{"TabRefused", Qt::Key_Tab, meta, std::nullopt},
        RecordRow{"BackspaceRefused", Qt::Key_Backspace, ctrl, std::nullopt},
        RecordRow{"EscapeRefused", Qt::Key_Escape, ctrl, std::nullopt},
        RecordRow{"ControlOptionK", Qt::Key_K, meta | alt, AssistantShortcut{"k", control | option}},
        RecordRow{"KeypadBitDropped", Qt::Key_1, ctrl | Qt::KeypadModifier, AssistantShortcut{"1", command}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(AssistantShortcutTest, DefaultIsControlSpace) {
    const AssistantShortcut shortcut;
    EXPECT_EQ(shortcut.key, " ");
    EXPECT_EQ(shortcut.modifiers, 262144u);
    EXPECT_EQ(shortcut.displayText().toStdString(), "Meta+Space");
    EXPECT_EQ(AssistantShortcut({"k", control | option}).displayText().toStdString(), "Meta+Alt+K");
}

TEST(AssistantShortcutTest, MatchesOnlyTheSameChordBits) {
    const AssistantShortcut shortcut{"k", control | option};
    EXPECT_TRUE(shortcut.matchesKeyPress(Qt::Key_K, meta | alt));
    // Bits outside the chord (keypad) do not matter; an extra chord modifier does.
    EXPECT_TRUE(shortcut.matchesKeyPress(Qt::Key_K, meta | alt | Qt::KeypadModifier));
    EXPECT_FALSE(shortcut.matchesKeyPress(Qt::Key_K, meta | alt | shiftKey));
    EXPECT_FALSE(shortcut.matchesKeyPress(Qt::Key_J, meta | alt));
    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_K, meta | alt);
    EXPECT_FALSE(shortcut.matches(release));
    EXPECT_TRUE(AssistantShortcut{}.matchesKeyPress(Qt::Key_Space, meta, " "));
}

TEST(AssistantShortcutTest, AcceptableStoredChords) {
    EXPECT_TRUE(AssistantShortcut({"k", command}).isAcceptable());
    EXPECT_FALSE(AssistantShortcut({"k", shift}).isAcceptable());
    EXPECT_FALSE(AssistantShortcut({"kk", command}).isAcceptable());
    EXPECT_FALSE(AssistantShortcut({"", command}).isAcceptable());
}

TEST(AssistantShortcutTest, JsonNeedsBothMembers) {
    EXPECT_EQ(AssistantShortcut::fromJson(Json::parse(R"({"key":" ","modifiers":262144})")),
              AssistantShortcut{});
    EXPECT_THROW(AssistantShortcut::fromJson(Json::parse(R"({"key":" "})")), DecodeError);
    EXPECT_EQ(AssistantShortcut{}.toJson(), Json::parse(R"({"key":" ","modifiers":262144})"));
}

} // namespace
} // namespace kelvra
