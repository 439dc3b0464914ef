#pragma once

#include <QAbstractButton>

#include "DesignSystem/SpringValue.h"
#include "Theme/Theme.h"

namespace kelvra {

// The card's close button while the pointer is over the card: an "xmark" in a 20-point square
// that brightens (and gains a faint fill) under the pointer. Its presence (0 to 1) follows the
// card's hover, cross-fading with the pane count. Created only by the workspace card.
class CloseHoverButton final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int side = 20;

    explicit CloseHoverButton(Theme theme, QWidget* parent = nullptr);

    void setTheme(Theme theme);
    // How far the button has faded in; it takes no clicks while fully gone.
    void setPresence(double amount);
    double presence() const { return m_presence; }
    bool hovering() const { return m_hovering; }
    void finishAnimations() { m_hover.snapTo(m_hover.target()); }

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme m_theme;
    bool m_hovering = false;
    SpringValue m_hover;
    double m_presence = 0;
};

} // namespace kelvra
