#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "DesignSystem/GhostButtonStyle.h"
#include "Input/ShortcutAction.h"
#include "Input/ShortcutGroup.h"
#include "Scheduler/Scheduler.h"
#include "SettingsViews/KeyboardSettingsModel.h"

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace kelvra {

class AppModel;
class SettingsSearchHost;
class ShortcutRow;
class SpringValue;

// The keyboard page of the settings window: the filter and reset-all toolbar, one card of
// shortcut rows per visible group (the Kesta bar's row first in "app") and the fixed system
// shortcuts. Every decision is its KeyboardSettingsModel's; the view only shows it. Built when
// the settings window shows the keyboard category and discarded when another is chosen, which
// ends a recording and cancels a pending disarm. Main thread only.
class KeyboardSettingsSection final : public QWidget {
    Q_OBJECT
public:
    KeyboardSettingsSection(AppModel& app, SettingsSearchHost* host,
                            std::shared_ptr<Scheduler> scheduler = Scheduler::eventLoop(), QWidget* parent = nullptr);
    ~KeyboardSettingsSection() override;

    KeyboardSettingsModel& model() { return m_model; }
    QLineEdit* filterField() const { return m_filter; }
    QAbstractButton* resetAllButton() const { return m_resetAll; }
    QWidget* countBadge() const { return m_badge; }
    // Reset-all's style now: its label on the way to the warning colour while armed.
    GhostButtonStyle resetAllStyle() const;
    QWidget* emptyState() const { return m_empty; }
    QWidget* reservedSection() const { return m_reserved; }
    // The card of a group, hidden while the group is not visible.
    QWidget* groupSection(ShortcutGroup group) const;
    // The row of an action, or of the Kesta bar with none.
    ShortcutRow* row(std::optional<ShortcutAction> action) const;
    // Jumps every transition on the page to where it is heading (pictures, tests).
    void finishAnimations();
    // The view that carries a settings-search anchor, or null.
    QWidget* anchorView(const QString& anchor) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct RowSlot {
        std::optional<ShortcutAction> action;
        ShortcutRow* row;
        QWidget* dividerBefore; // null for the first row of a card
    };
    struct GroupSlot {
        ShortcutGroup group;
        QWidget* section;
        std::vector<RowSlot> rows;
    };

    void buildToolbar(QWidget* toolbar);
    // A titled section holding one card; `card` is set to the card.
    QWidget* cardSection(const QString& title, const QString& comment, QWidget*& card);
    QWidget* buildGroup(ShortcutGroup group);
    QWidget* buildReserved();
    void refresh();
    void styleResetAll();
    void revealTarget(const QString& anchor);

    AppModel& m_app;
    SettingsSearchHost* m_host;
    std::shared_ptr<Scheduler> m_scheduler;
    KeyboardSettingsModel m_model;
    QLineEdit* m_filter = nullptr;
    QWidget* m_filterFrame = nullptr;
    QAbstractButton* m_clearFilter = nullptr;
    QWidget* m_badge = nullptr;
    QAbstractButton* m_resetAll = nullptr;
    SpringValue* m_armed = nullptr; // how far reset-all has turned to its armed colour
    QLabel* m_hint = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyText = nullptr;
    QWidget* m_reserved = nullptr;
    std::vector<GroupSlot> m_groups;
    std::vector<QWidget*> m_themed; // views that repaint from the theme
};

} // namespace kelvra
