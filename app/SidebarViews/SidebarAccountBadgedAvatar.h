#pragma once

#include <QWidget>

#include <optional>

#include "Account/KelvraUser.h"
#include "Theme/Theme.h"

namespace kelvra {

class KelvraAccountAvatar;

// The account chip's picture: the user's round avatar of `size` points with, for an active
// organisation, its half-size avatar as a badge over the bottom-trailing corner inside a ring of
// the theme's backdrop. The widget covers the badge where it overhangs; layoutWidth() is what
// the row makes room for.
class SidebarAccountBadgedAvatar final : public QWidget {
    Q_OBJECT

public:
    SidebarAccountBadgedAvatar(const KelvraUser& user, const std::optional<KelvraOrganization>& organization,
                               double size, Theme theme, QWidget* parent = nullptr);

    // size, plus 0.2 × size of trailing room when there is a badge.
    double layoutWidth() const;
    // The badge's ring and the badge inside it, in the widget's coordinates; none without one.
    std::optional<QRectF> ringRect() const;
    std::optional<QRectF> badgeRect() const;
    bool hasBadge() const { return m_badge != nullptr; }
    KelvraAccountAvatar& userAvatar() const { return *m_user; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
    Theme m_theme;
    KelvraAccountAvatar* m_user;
    KelvraAccountAvatar* m_badge = nullptr;
};

} // namespace kelvra
