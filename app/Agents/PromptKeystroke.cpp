#include "Agents/PromptKeystroke.h"

#include <QKeyEvent>

namespace kelvra {

namespace {

bool isTypedText(const QString& characters) {
    if (characters.isEmpty())
        return false;
    for (const char32_t c : characters.toUcs4()) {
        // Controls, and the private-use range some platforms report function keys in.
        if (QChar::category(c) == QChar::Other_Control || (c >= 0xF700 && c <= 0xF8FF))
            return false;
    }
    return true;
}

PromptKey keyOf(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Return:
        return PromptKey::returnKey;
    case Qt::Key_Enter:
        return PromptKey::keypadEnter;
    case Qt::Key_Backspace:
        return PromptKey::deleteBackward;
    case Qt::Key_Delete:
        return PromptKey::deleteForward;
    case Qt::Key_Escape:
        return PromptKey::escape;
    case Qt::Key_Left:
        return PromptKey::leftArrow;
    case Qt::Key_Right:
        return PromptKey::rightArrow;
    case Qt::Key_Down:
        return PromptKey::downArrow;
    case Qt::Key_Up:
        return PromptKey::upArrow;
    case Qt::Key_Home:
        return PromptKey::home;
    case Qt::Key_End:
        return PromptKey::end;
    case Qt::Key_PageUp:
        return PromptKey::pageUp;
    case Qt::Key_PageDown:
        return PromptKey::pageDown;
    default:
        return PromptKey::other;
    }
}

} // namespace

PromptKeystroke PromptKeystroke::classify(PromptKey key, std::uint8_t modifiers,
                                          const std::optional<QString>& characters,
                                          const std::optional<QString>& charactersIgnoringModifiers) {
    if (modifiers & promptModifierCommand)
        return of(Kind::passive);
    if (modifiers & promptModifierControl) {
        const QString bare = charactersIgnoringModifiers.value_or(QString()).toLower();
        if (bare == QLatin1String("c"))
            return of(Kind::clear);
        if (bare == QLatin1String("u"))
            return of(Kind::clearDraft);
        return of(Kind::other);
    }
    switch (key) {
    case PromptKey::returnKey:
    case PromptKey::keypadEnter:
        if (modifiers & (promptModifierShift | promptModifierOption))
            return typed(QStringLiteral("\n"));
        return of(Kind::submit);
    case PromptKey::deleteBackward:
    case PromptKey::deleteForward:
        return of(Kind::backspace);
    case PromptKey::escape:
        return of(Kind::clear);
    case PromptKey::leftArrow:
    case PromptKey::rightArrow:
    case PromptKey::downArrow:
    case PromptKey::upArrow:
    case PromptKey::home:
    case PromptKey::end:
    case PromptKey::pageUp:
    case PromptKey::pageDown:
        return of(Kind::passive);
    case PromptKey::other:
        break;
    }
    if (characters && isTypedText(*characters))
        return typed(*characters);
    return of(Kind::other);
}

PromptKeystroke PromptKeystroke::fromKeyEvent(const QKeyEvent& event) {
    const Qt::KeyboardModifiers qt = event.modifiers();
    std::uint8_t modifiers = promptModifierNone;
    if ((qt & Qt::MetaModifier) || ((qt & Qt::ControlModifier) && (qt & Qt::ShiftModifier)))
        modifiers |= promptModifierCommand;
    else if (qt & Qt::ControlModifier)
        modifiers |= promptModifierControl;
    if (qt & Qt::AltModifier)
        modifiers |= promptModifierOption;
    if (qt & Qt::ShiftModifier)
        modifiers |= promptModifierShift;

    // With Ctrl held the event's text is a control character; the key tells the letter.
    std::optional<QString> bare;
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        bare = QString(QChar(u'a' + (key - Qt::Key_A)));
    else if (!event.text().isEmpty())
        bare = event.text();

    std::optional<QString> characters;
    if (!event.text().isEmpty())
        characters = event.text();
    return classify(keyOf(key), modifiers, characters, bare);
}

} // namespace kelvra
