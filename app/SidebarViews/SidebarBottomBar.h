#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

#include "SidebarViews/SidebarAccountChip.h"
#include "SidebarViews/SidebarGhostButtonStyle.h"

namespace kelvra {

class AppModel;
class KelvraAccountController;

// The foot of the sidebar: the account chip while signed in (else free space), then the settings
// and lock buttons at the trailing edge. Signing in or out swaps the chip in or out. Created by the
// cards panel with the application model and its account controller.
class SidebarBottomBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 54;

    SidebarBottomBar(AppModel& app, KelvraAccountController& account, QWidget* parent = nullptr);

    SidebarAccountChip* chip() const { return m_chip; }
    SidebarGhostButton* settingsButton() const { return m_settings; }
    SidebarGhostButton* lockButton() const { return m_lock; }

    // "Settings (<chord>)"; the chord text of the settings command is fixed.
    static QString settingsToolTip();
    // "Lock Kelvra now (<chord>) — sessions keep running", without the parenthesis when unbound.
    static QString lockToolTip(const std::optional<QString>& chord);
    void refresh();

private:
    void followAccount();

    AppModel& m_app;
    KelvraAccountController& m_account;
    QPointer<SidebarAccountChip> m_chip;
    QWidget* m_space = nullptr;
    SidebarGhostButton* m_settings = nullptr;
    SidebarGhostButton* m_lock = nullptr;
};

} // namespace kelvra
