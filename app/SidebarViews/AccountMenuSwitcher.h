#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kelvra {

class KelvraAccountController;

// The account menu's switching state and its decisions, without a widget: which organisation a
// switch is heading for, the message of the last failed switch, and what a click on an
// organisation row or on "Sign out" does. Owned by one appearance of the menu; both start empty
// each time the menu is built. Main thread only.
class AccountMenuSwitcher final : public QObject {
    Q_OBJECT

public:
    // An organisation id; none is the personal account.
    using Target = std::optional<QString>;

    // `close` closes the menu's popover.
    AccountMenuSwitcher(KelvraAccountController& account, std::function<void()> close, QObject* parent = nullptr);

    // Present while a switch runs: to that organisation, or to the personal account when empty.
    const std::optional<Target>& switchingTo() const { return m_switchingTo; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    bool isSelected(const Target& target) const;
    bool isSwitching(const Target& target) const { return m_switchingTo && *m_switchingTo == target; }

    // A click on the row of `target`: nothing for the active row or while any switch runs;
    // otherwise the switch starts, and its end either closes the menu or shows the message.
    void choose(const Target& target);
    // Closes the menu first, then signs out through the controller.
    void signOut();

signals:
    // switchingTo or errorMessage changed.
    void changed();

private:
    KelvraAccountController& m_account;
    std::function<void()> m_close;
    std::optional<Target> m_switchingTo;
    std::optional<QString> m_errorMessage;
};

} // namespace kelvra
