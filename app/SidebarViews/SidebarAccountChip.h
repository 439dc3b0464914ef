#pragma once

#include <QAbstractButton>
#include <QPointer>

#include "Account/AccountPhase.h"
#include "Account/KelvraAccountSnapshot.h"
#include "DesignSystem/SpringValue.h"
#include "SidebarViews/SidebarAccountMenu.h"

namespace kelvra {

class AppModel;
class KelvraAccountController;
class SidebarAccountBadgedAvatar;

// The account chip in the sidebar's bottom bar: the signed-in user's badged avatar, name and
// active organisation, and a chevron; a click opens the account menu in a popover below it (above
// when the screen has no room). It draws nothing unless the account is signed in with a known
// user. Created by the bottom bar with the application model's account controller.
class SidebarAccountChip final : public QAbstractButton {
    Q_OBJECT

public:
    SidebarAccountChip(AppModel& app, KelvraAccountController& account, QWidget* parent = nullptr);
    ~SidebarAccountChip() override;

    static constexpr double chipHeight = 40;
    static constexpr double avatarSize = 26;

    // Signed in with a user.
    static bool isShown(const AccountPhase& phase, const KelvraAccountSnapshot& snapshot);
    // The active organisation's name, else "Personal".
    static QString organizationLine(const KelvraAccountSnapshot& snapshot);
    // "Kelvra account: <name>, <organisation line>".
    static QString accessibilityLabel(const KelvraAccountSnapshot& snapshot);
    // Ink opacities: background 9 % while open, else 6 % while hovered, else none; the border 10 %
    // while open; the chevron 70 % while hovered or open, else 42 %.
    static double backgroundOpacity(bool hovering, bool menuOpen);
    static double borderOpacity(bool menuOpen);
    static double chevronOpacity(bool hovering, bool menuOpen);

    bool isMenuOpen() const { return m_menu != nullptr; }
    SidebarAccountMenu* menu() const { return m_menu; }
    SidebarAccountBadgedAvatar* badgedAvatar() const { return m_avatar; }
    void setMenuOpen(bool open);
    void finishAnimations();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    AppModel& m_app;
    KelvraAccountController& m_account;
    QPointer<SidebarAccountMenu> m_menu;
    SidebarAccountBadgedAvatar* m_avatar = nullptr;
    // What the avatar was built for, so a republished equal snapshot keeps it (and its picture).
    std::optional<KelvraUser> m_avatarUser;
    std::optional<KelvraOrganization> m_avatarOrganization;
    bool m_hovering = false;
    SpringValue m_hover;
    SpringValue m_open;
};

} // namespace kelvra
