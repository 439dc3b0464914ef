#include "SidebarViews/SidebarBottomBar.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeySequence>

#include "Account/KelvraAccountController.h"
#include "AppLock/AppLockController.h"
#include "AppModel/AppModel.h"
#include "SidebarViews/SidebarAccountChip.h"

namespace kelvra {

namespace {

QString bottomBarText(const char* text) { return QCoreApplication::translate("SidebarBottomBar", text); }

} // namespace

SidebarBottomBar::SidebarBottomBar(AppModel& app, KelvraAccountController& account, QWidget* parent)
    : QWidget(parent), m_app(app), m_account(account) {
    setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    m_space = new QWidget(this);
    m_space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_space, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    m_settings = new SidebarGhostButton({app.theme(), 30, 13.5}, QStringLiteral("gearshape"), this);
    m_settings->setAccessibleName(bottomBarText("Settings"));
    connect(m_settings, &QAbstractButton::clicked, this, [this] { m_app.openSettings(std::nullopt); });
    m_lock = new SidebarGhostButton({app.theme(), 30, 13}, QStringLiteral("lock"), this);
    m_lock->setAccessibleName(bottomBarText("Lock Kelvra"));
    connect(m_lock, &QAbstractButton::clicked, this, [this] { m_app.appLock().lock(); });
    buttons->addWidget(m_settings);
    buttons->addWidget(m_lock);
    row->addLayout(buttons);

    connect(&m_account, &KelvraAccountController::phaseChanged, this, &SidebarBottomBar::followAccount);
    connect(&m_app, &AppModel::themeChanged, this, &SidebarBottomBar::refresh);
    connect(&m_app, &AppModel::settingsChanged, this, &SidebarBottomBar::refresh);
    followAccount();
    refresh();
}

QString SidebarBottomBar::settingsToolTip() {
    return bottomBarText("Settings (") + QKeySequence(QStringLiteral("Ctrl+,")).toString(QKeySequence::NativeText) +
           QLatin1Char(')');
}

QString SidebarBottomBar::lockToolTip(const std::optional<QString>& chord) {
    if (!chord)
        return bottomBarText("Lock Kelvra now — sessions keep running");
    return bottomBarText("Lock Kelvra now (") + *chord + bottomBarText(") — sessions keep running");
}

void SidebarBottomBar::refresh() {
    m_settings->setStyle({m_app.theme(), 30, 13.5});
    m_lock->setStyle({m_app.theme(), 30, 13});
    m_settings->setToolTip(settingsToolTip());
    m_lock->setToolTip(lockToolTip(m_app.shortcutHint(ShortcutAction::lockKelvra)));
}

// Signed in: the chip takes the free space's place at the leading side.
void SidebarBottomBar::followAccount() {
    const bool signedIn = m_account.phase().kind == AccountPhase::Kind::signedIn;
    auto* row = static_cast<QHBoxLayout*>(layout());
    if (signedIn && !m_chip) {
        m_chip = new SidebarAccountChip(m_app, m_account, this);
        row->replaceWidget(m_space, m_chip);
        m_space->hide();
        row->setStretchFactor(m_chip, 1);
        m_chip->show();
    } else if (!signedIn && m_chip) {
        row->replaceWidget(m_chip, m_space);
        row->setStretchFactor(m_space, 1);
        m_space->show();
        m_chip->hide();
        m_chip->deleteLater();
        m_chip = nullptr;
    }
}

} // namespace kelvra
