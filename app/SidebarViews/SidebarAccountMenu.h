#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "Account/KelvraUser.h"
#include "SidebarViews/AccountMenuSwitcher.h"
#include "Theme/Theme.h"

class QLabel;
class QVBoxLayout;

namespace kelvra {

class AppModel;
class AccountMenuRow;
class KelvraAccountController;

// The account chip's popover content: the signed-in user, the personal account and organisation
// rows to switch between (when organisations are offered), "New organization…", the settings
// rows and "Sign out". Built afresh each time the chip opens it; `close` closes the popover.
class SidebarAccountMenu final : public QWidget {
    Q_OBJECT

public:
    SidebarAccountMenu(AppModel& app, KelvraAccountController& account, KelvraUser user, Theme theme,
                       std::function<void()> close, QWidget* parent = nullptr);

    static constexpr double menuWidth = 272;
    // The theme's background mixed perceptually with white by 7 % (dark) or black by 3 % (light).
    static Color background(const Theme& theme);
    // The e-mail line under the name: only when there is an address that differs from the name.
    static std::optional<QString> emailLine(const KelvraUser& user);

    AccountMenuSwitcher& switcher() const { return *m_switcher; }
    // Every row, top to bottom.
    std::vector<AccountMenuRow*> rows() const;
    // The row titled `title`; none when absent.
    AccountMenuRow* row(const QString& title) const;
    // The failed switch's message as shown; none while hidden.
    std::optional<QString> shownError() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void refreshRows();
    void addSeparator();

    AppModel& m_app;
    KelvraAccountController& m_account;
    KelvraUser m_user;
    Theme m_theme;
    std::function<void()> m_close;
    AccountMenuSwitcher* m_switcher;
    QVBoxLayout* m_stack;
    // The organisation rows with their targets, for the check marks and spinners.
    std::vector<std::pair<AccountMenuRow*, AccountMenuSwitcher::Target>> m_organizationRows;
    std::vector<AccountMenuRow*> m_rows;
    QWidget* m_error = nullptr;
};

} // namespace kelvra
