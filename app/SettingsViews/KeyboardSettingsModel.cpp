#include "SettingsViews/KeyboardSettingsModel.h"

#include <algorithm>

#include "AppModel/AppModel.h"
#include "Assistant/AssistantShortcut.h"
#include "DesignSystem/DS.h"

namespace kelvra {

namespace {

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

KeyChord chordOf(const AssistantShortcut& shortcut) {
    return KeyChord{shortcut.key, shortcut.modifiers};
}

bool sameChord(const KeyChord& a, const KeyChord& b) {
    return a.key == b.key && a.modifiers == b.modifiers;
}

const QString kestaNote = QStringLiteral("works app-wide while Kelvra is focused · needs one of Meta, Alt or Ctrl");
const QString sharedChordNote =
    QStringLiteral("the Kesta bar owns this chord — menu only until one of them changes");
const QString kestaKeepsShortcut = QStringLiteral("The Kesta bar keeps a shortcut — record a different one");
const QString kestaNeedsModifier = QStringLiteral(" needs one of Meta, Alt or Ctrl and can't be a system Ctrl combo");
const QString restoredToast = QStringLiteral("Keyboard shortcuts restored to Kelvra defaults");

} // namespace

KeyboardSettingsModel::KeyboardSettingsModel(AppModel& app, std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : QObject(parent), m_app(app), m_resetArmTask(std::move(scheduler)), m_transition(&DS::hover()) {
    connect(&app, &AppModel::settingsChanged, this, &KeyboardSettingsModel::changed);
    connect(&app, &AppModel::themeChanged, this, &KeyboardSettingsModel::changed);
}

KeyboardSettingsModel::~KeyboardSettingsModel() = default;

QString KeyboardSettingsModel::groupTitle(ShortcutGroup group) {
    switch (group) {
    case ShortcutGroup::workspace:
        return QStringLiteral("workspace & tabs");
    case ShortcutGroup::panes:
        return QStringLiteral("panes");
    case ShortcutGroup::navigate:
        return QStringLiteral("navigate");
    case ShortcutGroup::editing:
        return QStringLiteral("edit & search");
    case ShortcutGroup::app:
        break;
    }
    return QStringLiteral("app");
}

QString KeyboardSettingsModel::groupComment(ShortcutGroup group) {
    switch (group) {
    case ShortcutGroup::workspace:
        return QStringLiteral("new, close, switch");
    case ShortcutGroup::panes:
        return QStringLiteral("split, clear, history");
    case ShortcutGroup::navigate:
        return QStringLiteral("pages, sidebars, tabs");
    case ShortcutGroup::editing:
        return QStringLiteral("find, palette, ai");
    case ShortcutGroup::app:
        break;
    }
    return QStringLiteral("kesta bar · lock");
}

const QString& KeyboardSettingsModel::assistantTitle() {
    static const QString title = QStringLiteral("Toggle Kesta Bar");
    return title;
}

void KeyboardSettingsModel::setFilter(const QString& filter) {
    if (m_filter == filter)
        return;
    m_filter = filter;
    emit filterChanged();
    emit changed();
}

bool KeyboardSettingsModel::matches(const QString& title, const std::optional<KeyChord>& chord) const {
    const QString needle = trimmedFilter();
    if (needle.isEmpty() || title.contains(needle, Qt::CaseInsensitive))
        return true;
    return chord && chord->displayText().contains(needle, Qt::CaseInsensitive);
}

std::vector<ShortcutAction> KeyboardSettingsModel::actions(ShortcutGroup group) const {
    std::vector<ShortcutAction> result;
    const AppSettings& settings = m_app.settings();
    for (ShortcutAction action : allShortcutActions())
        if (kelvra::group(action) == group && matches(fromView(title(action)), settings.chord(action)))
            result.push_back(action);
    return result;
}

bool KeyboardSettingsModel::showsAssistantRow() const {
    return matches(assistantTitle(), chordOf(m_app.settings().assistantBarShortcut));
}

std::vector<ShortcutGroup> KeyboardSettingsModel::visibleGroups() const {
    std::vector<ShortcutGroup> result;
    for (ShortcutGroup group : allShortcutGroups())
        if (!actions(group).empty() || (group == ShortcutGroup::app && showsAssistantRow()))
            result.push_back(group);
    return result;
}

int KeyboardSettingsModel::customizedCount() const {
    const AppSettings& settings = m_app.settings();
    return int(settings.shortcutOverrides.size()) + (settings.assistantBarShortcut.isDefault() ? 0 : 1);
}

std::vector<ShortcutSection> KeyboardSettingsModel::sections() const {
    std::vector<ShortcutSection> result;
    for (ShortcutGroup group : visibleGroups()) {
        ShortcutSection section{group, {}};
        if (group == ShortcutGroup::app && showsAssistantRow())
            section.rows.push_back(assistantRow());
        for (ShortcutAction action : actions(group))
            section.rows.push_back(actionRow(action));
        result.push_back(std::move(section));
    }
    return result;
}

ShortcutRowSpec KeyboardSettingsModel::assistantRow() const {
    const AssistantShortcut& bar = m_app.settings().assistantBarShortcut;
    ShortcutRowSpec row;
    row.icon = QStringLiteral("bubble.left.and.bubble.right.fill");
    row.title = assistantTitle();
    row.note = kestaNote;
    row.chord = chordOf(bar);
    row.defaultChord = chordOf(AssistantShortcut{});
    row.isCustomized = !bar.isDefault();
    return row;
}

ShortcutRowSpec KeyboardSettingsModel::actionRow(ShortcutAction action) const {
    const AppSettings& settings = m_app.settings();
    ShortcutRowSpec row;
    row.action = action;
    row.icon = fromView(icon(action));
    row.title = fromView(title(action));
    row.chord = settings.chord(action);
    if (row.chord && sameChord(*row.chord, chordOf(settings.assistantBarShortcut)))
        row.note = sharedChordNote;
    row.noteIsWarning = true;
    row.defaultChord = defaultChord(action);
    row.isCustomized = settings.isShortcutCustomized(action);
    row.allowsUnassign = true;
    row.anchor = QStringLiteral("shortcut-") + fromView(rawValue(action));
    return row;
}

std::optional<QString> KeyboardSettingsModel::record(const std::optional<KeyChord>& chord, ShortcutAction action) {
    AppSettings settings = m_app.settings();
    const std::string name(rawValue(action));
    const auto fallback = defaultChord(action);
    if (!chord) {
        if (fallback)
            settings.shortcutOverrides[name] = KeyChord{"", 0};
        else
            settings.shortcutOverrides.erase(name);
        m_app.setSettings(std::move(settings));
        return std::nullopt;
    }
    if (const auto owner = settings.shortcutOwner(*chord, action))
        return owner->conflictMessage(*chord);
    if (fallback && sameChord(*fallback, *chord))
        settings.shortcutOverrides.erase(name);
    else
        settings.shortcutOverrides[name] = *chord;
    m_app.setSettings(std::move(settings));
    return std::nullopt;
}

std::optional<QString> KeyboardSettingsModel::recordAssistant(const std::optional<KeyChord>& chord) {
    if (!chord)
        return kestaKeepsShortcut;
    const bool systemCommandChord =
        (chord->modifiers & ModifierFlag::command) != 0
        && std::find(AssistantShortcut::reservedCommandKeys.begin(), AssistantShortcut::reservedCommandKeys.end(),
                     chord->key)
               != AssistantShortcut::reservedCommandKeys.end();
    if (!KeyChord::isSingleCharacter(chord->key) || !chord->hasPrimaryModifier() || systemCommandChord)
        return chord->displayText() + kestaNeedsModifier;
    AppSettings settings = m_app.settings();
    if (const auto owner = settings.shortcutOwner(*chord); owner && owner->kind() != ShortcutOwner::Kind::assistantBar)
        return owner->conflictMessage(*chord);
    settings.assistantBarShortcut = AssistantShortcut{chord->key, chord->modifiers};
    m_app.setSettings(std::move(settings));
    return std::nullopt;
}

void KeyboardSettingsModel::reset(ShortcutAction action) {
    AppSettings settings = m_app.settings();
    settings.shortcutOverrides.erase(std::string(rawValue(action)));
    m_app.setSettings(std::move(settings));
}

void KeyboardSettingsModel::resetAssistant() {
    AppSettings settings = m_app.settings();
    settings.assistantBarShortcut = AssistantShortcut{};
    m_app.setSettings(std::move(settings));
}

void KeyboardSettingsModel::pressResetAll() {
    if (!m_confirmingResetAll) {
        setConfirmingResetAll(true);
        m_resetArmTask.start(resetAllArmTime, [this] { setConfirmingResetAll(false); });
        return;
    }
    m_resetArmTask.cancel();
    setConfirmingResetAll(false);
    // The rows and the toolbar settle with the structural spring while the defaults return.
    struct Structural {
        const Spring*& transition;
        explicit Structural(const Spring*& t) : transition(t) { transition = &DS::structural(); }
        ~Structural() { transition = &DS::hover(); }
    } structural(m_transition);
    AppSettings settings = m_app.settings();
    settings.shortcutOverrides.clear();
    m_app.setSettings(settings);
    settings = m_app.settings();
    settings.assistantBarShortcut = AssistantShortcut{};
    m_app.setSettings(std::move(settings));
    m_app.showToast(restoredToast.toStdString(), ToastOptions{});
}

QString KeyboardSettingsModel::resetAllLabel() const {
    if (m_confirmingResetAll)
        return QStringLiteral("Reset %1?").arg(customizedCount());
    return QStringLiteral("Reset all");
}

void KeyboardSettingsModel::setSettingsSearchActive(bool active) {
    if (active)
        setFilter({});
}

void KeyboardSettingsModel::setConfirmingResetAll(bool confirming) {
    if (m_confirmingResetAll == confirming)
        return;
    m_confirmingResetAll = confirming;
    emit confirmingResetAllChanged();
    emit changed();
}

} // namespace kelvra

#include "moc_KeyboardSettingsModel.cpp"
