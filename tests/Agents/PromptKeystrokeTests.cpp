#include "Agents/PromptKeystroke.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

namespace kelvra {

void PrintTo(const PromptKeystroke& key, std::ostream* out) {
    static const char* kinds[] = {"text", "backspace", "submit", "clearDraft", "clear", "other", "passive"};
    *out << kinds[static_cast<int>(key.kind)];
    if (key.kind == PromptKeystroke::Kind::text)
        *out << "(\"" << key.text.toStdString() << "\")";
}

namespace {

using Kind = PromptKeystroke::Kind;

struct ClassifyRow {
    const char* name;
    PromptKey key;
    std::uint8_t modifiers;
    std::optional<QString> characters;
    std::optional<QString> bare;
    PromptKeystroke expected;
};

void PrintTo(const ClassifyRow& row, std::ostream* out) { *out << row.name; }

class ClassifyTest : public testing::TestWithParam<ClassifyRow> {};

TEST_P(ClassifyTest, Classifies) {
    const ClassifyRow& row = GetParam();
    EXPECT_EQ(PromptKeystroke::classify(row.key, row.modifiers, row.characters, row.bare), row.expected);
}

const auto none = promptModifierNone;
const auto other = PromptKey::other;

const ClassifyRow classifyRows[] = {
    {"CommandIsPassive", PromptKey::returnKey, promptModifierCommand, QStringLiteral("\r"), QStringLiteral("\r"),
     PromptKeystroke::of(Kind::passive)},
    {"ControlC", other, promptModifierControl, QStringLiteral("\x03"), QStringLiteral("c"), PromptKeystroke::of(Kind::clear)},
    {"ControlShiftCUpper", other, promptModifierControl, QStringLiteral("\x03"), QStringLiteral("C"),
     PromptKeystroke::of(Kind::clear)},
    {"ControlU", other, promptModifierControl, QStringLiteral("\x15"), QStringLiteral("u"),
     PromptKeystroke::of(Kind::clearDraft)},
    {"ControlOther", other, promptModifierControl, QStringLiteral("\x01"), QStringLiteral("a"),
     PromptKeystroke::of(Kind::other)},
    {"ControlWithoutCharacters", other, promptModifierControl, std::nullopt, std::nullopt,
     PromptKeystroke::of(Kind::other)},
    {"Return", PromptKey::returnKey, none, QStringLiteral("\r"), QStringLiteral("\r"), PromptKeystroke::of(Kind::submit)},
    {"KeypadEnter", PromptKey::keypadEnter, none, QStringLiteral("\r"), QStringLiteral("\r"),
     PromptKeystroke::of(Kind::submit)},
    {"ShiftReturn", PromptKey::returnKey, promptModifierShift, QStringLiteral("\r"), QStringLiteral("\r"),
     PromptKeystroke::typed(QStringLiteral("\n"))},
    {"OptionReturn", PromptKey::returnKey, promptModifierOption, QStringLiteral("\r"), QStringLiteral("\r"),
     PromptKeystroke::typed(QStringLiteral("\n"))},
    {"Delete", PromptKey::deleteBackward, none, QStringLiteral("\x7f"), std::nullopt,
     PromptKeystroke::of(Kind::backspace)},
    {"ForwardDelete", PromptKey::deleteForward, none, std::nullopt, std::nullopt, PromptKeystroke::of(Kind::backspace)},
    {"Escape", PromptKey::escape, none, QStringLiteral("\x1b"), std::nullopt, PromptKeystroke::of(Kind::clear)},
    {"Arrow", PromptKey::upArrow, none, std::nullopt, std::nullopt, PromptKeystroke::of(Kind::passive)},
    {"PageDown", PromptKey::pageDown, none, std::nullopt, std::nullopt, PromptKeystroke::of(Kind::passive)},
    {"Letter", other, promptModifierShift, QStringLiteral("A"), QStringLiteral("a"),
     PromptKeystroke::typed(QStringLiteral("A"))},
    {"ComposedText", other, none, QString::fromUtf8("\u00E9\U0001F600"), std::nullopt,
     PromptKeystroke::typed(QString::fromUtf8("\u00E9\U0001F600"))},
    {"ControlCharacterText", other, none, QStringLiteral("\t"), std::nullopt, PromptKeystroke::of(Kind::other)},
    {"FunctionKeyRange", other, none, QString(QChar(0xF704)), std::nullopt, PromptKeystroke::of(Kind::other)},
    {"EmptyText", other, none, QString(), std::nullopt, PromptKeystroke::of(Kind::other)},
};

INSTANTIATE_TEST_SUITE_P(Keys, ClassifyTest, testing::ValuesIn(classifyRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct EventRow {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    PromptKeystroke expected;
};

void PrintTo(const EventRow& row, std::ostream* out) { *out << row.name; }

class KeyEventTest : public testing::TestWithParam<EventRow> {};

TEST_P(KeyEventTest, MapsQtKeyEvents) {
    const EventRow& row = GetParam();
    const QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers, row.text);
    EXPECT_EQ(PromptKeystroke::fromKeyEvent(event), row.expected);
}

const EventRow eventRows[] = {
    // In a pane, Ctrl alone reaches the program; Ctrl+Shift is the application's chord.
    {"CtrlCClearsThePrompt", Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"), PromptKeystroke::of(Kind::clear)},
    {"CtrlUClearsTheDraft", Qt::Key_U, Qt::ControlModifier, QStringLiteral("\x15"),
     PromptKeystroke::of(Kind::clearDraft)},
    {"CtrlShiftVIsAShortcut", Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x16"),
     PromptKeystroke::of(Kind::passive)},
    {"MetaIsAShortcut", Qt::Key_K, Qt::MetaModifier, QStringLiteral("k"), PromptKeystroke::of(Kind::passive)},
    {"Return", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), PromptKeystroke::of(Kind::submit)},
    {"ShiftEnter", Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier, QStringLiteral("\r"),
     PromptKeystroke::typed(QStringLiteral("\n"))},
    {"AltReturn", Qt::Key_Return, Qt::AltModifier, QStringLiteral("\r"), PromptKeystroke::typed(QStringLiteral("\n"))},
    {"Backspace", Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\x08"), PromptKeystroke::of(Kind::backspace)},
    {"Escape", Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), PromptKeystroke::of(Kind::clear)},
    {"Left", Qt::Key_Left, Qt::NoModifier, QString(), PromptKeystroke::of(Kind::passive)},
    {"Letter", Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"), PromptKeystroke::typed(QStringLiteral("q"))},
    {"F5", Qt::Key_F5, Qt::NoModifier, QString(), PromptKeystroke::of(Kind::other)},
};

INSTANTIATE_TEST_SUITE_P(Events, KeyEventTest, testing::ValuesIn(eventRows),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra
