#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "DesignSystem/Spring.h"
#include "Input/KeyChord.h"
#include "Input/ShortcutAction.h"
#include "Input/ShortcutGroup.h"
#include "Scheduler/ScheduledTask.h"

namespace kelvra {

class AppModel;

// What one row of the keyboard page shows and which shortcut it edits: an action, or the Kesta
// bar's toggle when `action` is none.
struct ShortcutRowSpec final {
    std::optional<ShortcutAction> action;
    QString icon;
    QString title;
    std::optional<QString> note;
    bool noteIsWarning = false;
    std::optional<KeyChord> chord;
    std::optional<KeyChord> defaultChord;
    bool isCustomized = false;
    bool allowsUnassign = false;
    // The settings-search anchor of the row; empty for the Kesta bar row.
    QString anchor;
};

// One visible group of the page with the rows it shows, in order.
struct ShortcutSection final {
    ShortcutGroup group;
    std::vector<ShortcutRowSpec> rows;
};

// The state and decisions of the keyboard-shortcut settings page: the filter, which groups and
// rows show, recording and resetting chords, and the two-press reset of everything. Owns no
// stored data: every change reads AppModel::settings, changes the shortcut overrides or the
// Kesta bar's shortcut and assigns the whole value back, which saves settings.json. Created
// with the page and destroyed with it, which cancels a pending disarm. Main thread only.
class KeyboardSettingsModel final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds resetAllArmTime{3500};

    KeyboardSettingsModel(AppModel& app, std::shared_ptr<Scheduler> scheduler = Scheduler::eventLoop(),
                          QObject* parent = nullptr);
    ~KeyboardSettingsModel() override;

    static QString groupTitle(ShortcutGroup group);
    static QString groupComment(ShortcutGroup group);
    static const QString& assistantTitle();

    const QString& filter() const { return m_filter; }
    void setFilter(const QString& filter);
    QString trimmedFilter() const { return m_filter.trimmed(); }

    // Whether a row with this title and chord passes the filter: the title, else the chord's
    // text, contains the trimmed filter, case-insensitively; everything passes a blank filter.
    bool matches(const QString& title, const std::optional<KeyChord>& chord) const;
    // The group's actions, in case order, that pass the filter.
    std::vector<ShortcutAction> actions(ShortcutGroup group) const;
    bool showsAssistantRow() const;
    // The groups with rows to show; "app" stays for the Kesta bar row alone.
    std::vector<ShortcutGroup> visibleGroups() const;
    // Overrides (unassigned markers too), plus one when the Kesta bar's shortcut is not its default.
    int customizedCount() const;
    // The fixed system shortcuts show only while nothing is filtered.
    bool showsReserved() const { return trimmedFilter().isEmpty(); }
    std::vector<ShortcutSection> sections() const;

    ShortcutRowSpec assistantRow() const;
    ShortcutRowSpec actionRow(ShortcutAction action) const;

    // Binds `chord` to the action, or removes its chord when none. None when the change was
    // made, else the refusal to show; a refusal changes nothing.
    std::optional<QString> record(const std::optional<KeyChord>& chord, ShortcutAction action);
    // The same for the Kesta bar, which always keeps a shortcut.
    std::optional<QString> recordAssistant(const std::optional<KeyChord>& chord);
    void reset(ShortcutAction action);
    void resetAssistant();

    // The first press arms reset-all for 3.5 s; a second press while armed restores every
    // default (two saves) and shows a toast.
    bool confirmingResetAll() const { return m_confirmingResetAll; }
    void pressResetAll();
    // The reset-all button's label for the current state.
    QString resetAllLabel() const;

    // The spring the views follow for the change being published: the structural one while
    // reset-all restores the defaults, the hover one otherwise.
    const Spring& transition() const { return *m_transition; }

    // The settings window's search became active (true) or not; activity clears the filter.
    void setSettingsSearchActive(bool active);

signals:
    void filterChanged();
    void confirmingResetAllChanged();
    // Anything the page shows may have changed: the filter, the settings or the theme.
    void changed();

private:
    void setConfirmingResetAll(bool confirming);

    AppModel& m_app;
    QString m_filter;
    bool m_confirmingResetAll = false;
    ScheduledTask m_resetArmTask;
    const Spring* m_transition;
};

} // namespace kelvra
