#include "Terminal/TerminalKeyEncoder.h"

#include <QKeyEvent>

namespace kelvra {

namespace {

constexpr Qt::KeyboardModifiers relevantModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

std::optional<std::string> fixedEncoding(const TerminalKeyPress& press, TerminalKeyModes modes) {
    const bool shift = press.modifiers.testFlag(Qt::ShiftModifier);
    const char* const cursorIntro = modes.applicationCursorKeys ? "\x1bO" : "\x1b[";
    switch (press.key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return shift ? std::string("\x1b\r") : std::string("\r");
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return std::string("\t");
    case Qt::Key_Backspace:
        return std::string("\x7f");
    case Qt::Key_Escape:
        return std::string("\x1b");
    case Qt::Key_Home:
        return std::string(cursorIntro) + 'H';
    case Qt::Key_End:
        return std::string(cursorIntro) + 'F';
    case Qt::Key_PageUp:
        return std::string("\x1b[5~");
    case Qt::Key_PageDown:
        return std::string("\x1b[6~");
    case Qt::Key_Delete:
        return std::string("\x1b[3~");
    case Qt::Key_Insert:
        return std::string("\x1b[2~");
    case Qt::Key_Left:
        return std::string(cursorIntro) + 'D';
    case Qt::Key_Right:
        return std::string(cursorIntro) + 'C';
    case Qt::Key_Down:
        return std::string(cursorIntro) + 'B';
    case Qt::Key_Up:
        return std::string(cursorIntro) + 'A';
    // xterm's function keys, as the xterm-256color description names them.
    case Qt::Key_F1:
        return std::string("\x1bOP");
    case Qt::Key_F2:
        return std::string("\x1bOQ");
    case Qt::Key_F3:
        return std::string("\x1bOR");
    case Qt::Key_F4:
        return std::string("\x1bOS");
    case Qt::Key_F5:
        return std::string("\x1b[15~");
    case Qt::Key_F6:
        return std::string("\x1b[17~");
    case Qt::Key_F7:
        return std::string("\x1b[18~");
    case Qt::Key_F8:
        return std::string("\x1b[19~");
    case Qt::Key_F9:
        return std::string("\x1b[20~");
    case Qt::Key_F10:
        return std::string("\x1b[21~");
    case Qt::Key_F11:
        return std::string("\x1b[23~");
    case Qt::Key_F12:
        return std::string("\x1b[24~");
    default:
        return std::nullopt;
    }
}

bool isAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

} // namespace

TerminalKeyPress TerminalKeyPress::fromEvent(const QKeyEvent& event) {
    TerminalKeyPress press;
    press.key = event.key();
    press.modifiers = event.modifiers();
    press.text = event.text();
    press.unmodifiedText = event.text();
    return press;
}

namespace KeyEncoder {

std::optional<std::string> encode(const TerminalKeyPress& press, TerminalKeyModes modes) {
    const Qt::KeyboardModifiers modifiers = press.modifiers & relevantModifiers;

    if (modifiers == Qt::AltModifier) {
        if (press.key == Qt::Key_Left)
            return std::string("\x1b" "b");
        if (press.key == Qt::Key_Right)
            return std::string("\x1b" "f");
    }

    if (auto fixed = fixedEncoding(press, modes))
        return fixed;

    if (modifiers.testFlag(Qt::ControlModifier) && press.key >= 0x40 && press.key <= 0x5F)
        return std::string(1, char(press.key & 0x1F));

    if (press.text.isEmpty())
        return std::nullopt;
    if (!modifiers.testFlag(Qt::AltModifier))
        return press.text.toStdString();

    const QString base = press.unmodifiedText.isEmpty() ? press.text : press.unmodifiedText;
    if (press.text == base || !isAscii(press.text))
        return "\x1b" + base.toStdString();
    return press.text.toStdString();
}

bool isApplicationChord(Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers held = modifiers & relevantModifiers;
    return held.testFlag(Qt::ControlModifier) && held.testFlag(Qt::ShiftModifier);
}

bool isProgramChord(Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers held = modifiers & relevantModifiers;
    if (held.testFlag(Qt::MetaModifier))
        return false;
    if (held.testFlag(Qt::ControlModifier))
        return held == Qt::ControlModifier;
    return true;
}

} // namespace KeyEncoder
} // namespace kelvra
