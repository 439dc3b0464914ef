#include "Input/KeyChord.h"

#include "Input/KeyboardLayout.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QKeyCombination>
#include <QKeyEvent>
#include <QTextBoundaryFinder>

#include <array>
#include <charconv>
#include <cmath>

namespace kelvra {

namespace ModifierFlag {

std::uint64_t fromQt(Qt::KeyboardModifiers modifiers) {
    std::uint64_t bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= shift;
    if (modifiers & Qt::MetaModifier)
        bits |= control;
    if (modifiers & Qt::AltModifier)
        bits |= option;
    if (modifiers & Qt::ControlModifier)
        bits |= command;
    return bits;
}

Qt::KeyboardModifiers toQt(std::uint64_t modifiers) {
    Qt::KeyboardModifiers result;
    if (modifiers & shift)
        result |= Qt::ShiftModifier;
    if (modifiers & control)
        result |= Qt::MetaModifier;
    if (modifiers & option)
        result |= Qt::AltModifier;
    if (modifiers & command)
        result |= Qt::ControlModifier;
    return result;
}

} // namespace ModifierFlag

namespace {

struct NamedKey {
    std::string_view name;
    Qt::Key qtKey;
};

constexpr std::array<NamedKey, 12> namedKeys{{
    {"return", Qt::Key_Return},
    {"tab", Qt::Key_Tab},
    {"delete", Qt::Key_Backspace},
    {"forwarddelete", Qt::Key_Delete},
    {"up", Qt::Key_Up},
    {"down", Qt::Key_Down},
    {"left", Qt::Key_Left},
    {"right", Qt::Key_Right},
    {"home", Qt::Key_Home},
    {"end", Qt::Key_End},
    {"pageup", Qt::Key_PageUp},
    {"pagedown", Qt::Key_PageDown},
}};

const NamedKey* findNamedKey(std::string_view key) {
    for (const auto& named : namedKeys)
        if (named.name == key)
            return &named;
    return nullptr;
}

// Qt's key codes for keys that have a name in the stored form; Enter and Back-Tab fold into
// their plain keys.
std::optional<std::string> nameOfQtKey(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return "return";
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return "tab";
    case Qt::Key_Backspace:
        return "delete";
    case Qt::Key_Delete:
        return "forwarddelete";
    case Qt::Key_Up:
        return "up";
    case Qt::Key_Down:
        return "down";
    case Qt::Key_Left:
        return "left";
    case Qt::Key_Right:
        return "right";
    case Qt::Key_Home:
        return "home";
    case Qt::Key_End:
        return "end";
    case Qt::Key_PageUp:
        return "pageup";
    case Qt::Key_PageDown:
        return "pagedown";
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return "f" + std::to_string(key - Qt::Key_F1 + 1);
    return std::nullopt;
}

bool isUsableCharacter(char32_t c) {
    return c >= 0x20 && !(c >= 0xF700 && c <= 0xF8FF) && c != 0x7F && c <= 0x10FFFF;
}

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

bool isSingleGrapheme(const QString& text) {
    if (text.isEmpty())
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    return finder.toNextBoundary() == text.size();
}

QString translatedModifier(const char* name) {
    return QCoreApplication::translate("QShortcut", name);
}

} // namespace

std::optional<int> KeyChord::functionKeyNumber(std::string_view key) {
    if (key.size() < 2 || key.front() != 'f')
        return std::nullopt;
    std::string_view digits = key.substr(1);
    if (digits.front() == '+')
        digits.remove_prefix(1);
    if (digits.empty())
        return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    if (digits.size() > 2)
        return std::nullopt;
    int number = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (number < 1 || number > 12)
        return std::nullopt;
    return number;
}

bool KeyChord::isNamedKey(std::string_view key) {
    return findNamedKey(key) != nullptr;
}

bool KeyChord::isSingleCharacter(std::string_view key) {
    return isSingleGrapheme(fromUtf8(key));
}

bool KeyChord::isValidKey(std::string_view key) {
    return isSingleCharacter(key) || isFunctionKey(key) || isNamedKey(key);
}

QString KeyChord::keyLabel() const {
    if (auto number = functionKeyNumber(key))
        return QStringLiteral("F%1").arg(*number);
    if (const NamedKey* named = findNamedKey(key))
        return QKeySequence(named->qtKey).toString(QKeySequence::NativeText);
    if (key == " ")
        return QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText);
    return fromUtf8(key).toUpper();
}

QStringList KeyChord::modifierNames() const {
    QStringList names;
    if (modifiers & ModifierFlag::control)
        names << translatedModifier("Meta");
    if (modifiers & ModifierFlag::command)
        names << translatedModifier("Ctrl");
    if (modifiers & ModifierFlag::option)
        names << translatedModifier("Alt");
    if (modifiers & ModifierFlag::shift)
        names << translatedModifier("Shift");
    return names;
}

QString KeyChord::displayText() const {
    QStringList parts = modifierNames();
    parts << keyLabel();
    return parts.join(QLatin1Char('+'));
}

std::optional<int> KeyChord::qtKey() const {
    if (auto number = functionKeyNumber(key))
        return Qt::Key_F1 + *number - 1;
    if (const NamedKey* named = findNamedKey(key))
        return named->qtKey;
    const QString text = fromUtf8(key);
    const QList<uint> scalars = text.toUcs4();
    if (scalars.size() != 1)
        return std::nullopt;
    // Qt names letter keys by their upper-case code.
    return int(QChar::toUpper(char32_t(scalars.front())));
}

std::optional<QKeySequence> KeyChord::keyboardShortcut() const {
    if (!isValidKey(key))
        return std::nullopt;
    if (!isFunctionKey(key) && !hasPrimaryModifier())
        return std::nullopt;
    const auto code = qtKey();
    if (!code)
        return std::nullopt;
    return QKeySequence(QKeyCombination(ModifierFlag::toQt(modifiers), Qt::Key(*code)));
}

std::optional<KeyChord> KeyChord::fromEvent(const QKeyEvent& event) {
    // Only a shifted press needs the layout, and reading it asks the X server.
    const bool shiftedPress = event.type() == QEvent::KeyPress && (event.modifiers() & Qt::ShiftModifier);
    const auto layout = shiftedPress ? KeyboardLayout::ofApplicationDisplay() : std::nullopt;
    return fromEvent(event, layout ? &*layout : nullptr);
}

std::optional<KeyChord> KeyChord::fromEvent(const QKeyEvent& event, const KeyboardLayout* layout) {
    if (event.type() != QEvent::KeyPress)
        return std::nullopt;
    std::optional<char32_t> keyCap;
    if (layout && event.nativeScanCode() != 0)
        keyCap = layout->unshiftedCharacter(event.nativeScanCode(), event.nativeModifiers());
    return fromKeyPress(event.key(), event.modifiers(), event.text(), keyCap);
}

std::optional<KeyChord> KeyChord::fromKeyPress(int qtKey, Qt::KeyboardModifiers qtModifiers,
                                               const QString& text, std::optional<char32_t> keyCap) {
    const std::uint64_t bits = ModifierFlag::fromQt(qtModifiers);
    std::string key;
    if (auto name = nameOfQtKey(qtKey)) {
        key = *name;
    } else {
        char32_t c = 0;
        if (qtKey > 0 && qtKey < Qt::Key_Escape) {
            c = char32_t(qtKey);
        } else {
            // No character code (a key Qt does not know): the typed text, when it is one
            // printable character, names the key.
            const QList<uint> scalars = text.toUcs4();
            if (scalars.size() != 1)
                return std::nullopt;
            c = char32_t(scalars.front());
        }
        if (!isUsableCharacter(c))
            return std::nullopt;
        // Qt names a shifted symbol key by the symbol it types; the chord keeps the key itself.
        // Letters stay as Qt names them: with Ctrl held it prefers a Latin letter to the
        // layout's own.
        if ((bits & ModifierFlag::shift) && !QChar::isLetter(c) && keyCap && isUsableCharacter(*keyCap))
            c = *keyCap;
        c = QChar::toLower(c);
        key = QString::fromUcs4(&c, 1).toStdString();
    }
    if (!isValidKey(key))
        return std::nullopt;
    const std::uint64_t masked = bits & ModifierFlag::chordMask;
    if (!isFunctionKey(key) && (masked & ModifierFlag::primaryMask) == 0)
        return std::nullopt;
    return KeyChord{key, masked};
}

Json KeyChord::toJson() const {
    return Json{{"key", key}, {"modifiers", modifiers}};
}

KeyChord KeyChord::fromJson(const Json& value) {
    if (!value.is_object())
        throw DecodeError("A key chord must be an object.");
    const auto keyIt = value.find("key");
    const auto modifiersIt = value.find("modifiers");
    if (keyIt == value.end() || !keyIt->is_string())
        throw DecodeError("A key chord needs a \"key\" string.");
    if (modifiersIt == value.end() || !modifiersIt->is_number())
        throw DecodeError("A key chord needs a \"modifiers\" number.");
    KeyChord chord;
    chord.key = keyIt->get<std::string>();
    if (modifiersIt->is_number_unsigned()) {
        chord.modifiers = modifiersIt->get<std::uint64_t>();
    } else {
        const double d = modifiersIt->get<double>();
        // A whole non-negative number written as a fraction ("1048576.0") still names bits.
        if (!(d >= 0 && d < 18446744073709551616.0) || std::floor(d) != d)
            throw DecodeError("A key chord's \"modifiers\" must be an unsigned integer.");
        chord.modifiers = std::uint64_t(d);
    }
    return chord;
}

} // namespace kelvra
