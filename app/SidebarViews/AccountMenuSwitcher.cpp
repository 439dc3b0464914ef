#include "SidebarViews/AccountMenuSwitcher.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include "Account/KelvraAccountController.h"

namespace kelvra {

namespace {

QCoro::Task<> runSwitch(QPointer<AccountMenuSwitcher> switcher, KelvraAccountController* account,
                        AccountMenuSwitcher::Target target, std::function<void(std::optional<QString>)> finish) {
    std::optional<QString> message = co_await account->switchOrganization(std::move(target));
    // The menu may have closed meanwhile; the switch still took effect in the controller.
    if (switcher)
        finish(std::move(message));
}

} // namespace

AccountMenuSwitcher::AccountMenuSwitcher(KelvraAccountController& account, std::function<void()> close,
                                         QObject* parent)
    : QObject(parent), m_account(account), m_close(std::move(close)) {}

bool AccountMenuSwitcher::isSelected(const Target& target) const {
    return target == m_account.snapshot().activeOrganizationID;
}

void AccountMenuSwitcher::choose(const Target& target) {
    if (isSelected(target) || m_switchingTo)
        return;
    m_switchingTo = target;
    m_errorMessage.reset();
    emit changed();
    runSwitch(this, &m_account, target, [this](std::optional<QString> message) {
        m_errorMessage = std::move(message);
        m_switchingTo.reset();
        emit changed();
        if (!m_errorMessage)
            m_close();
    });
}

void AccountMenuSwitcher::signOut() {
    m_close();
    // No failure to show: the provider's sign-out reports none, and the menu is gone.
    m_account.signOut();
}

} // namespace kelvra

#include "moc_AccountMenuSwitcher.cpp"
