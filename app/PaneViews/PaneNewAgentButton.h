#pragma once

#include "DesignSystem/ButtonBody.h"
#include "DesignSystem/IconButtonStyle.h"

namespace kelvra {

// The header's "plus" button that opens the pane agent menu beside its pane. While the menu is
// open for the pane the plus turns 45 degrees and sits on a tinted rounded rectangle; both
// changes spring with the hover animation. Made by the pane header.
class PaneNewAgentButton final : public ButtonBody {
    Q_OBJECT
public:
    PaneNewAgentButton(const Theme& theme, QWidget* parent = nullptr);

    void setTheme(const Theme& theme);
    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    // The icon's turn now, in degrees.
    double turn() const { return 45 * m_openAmount.value(); }
    void finishAnimations() override;

protected:
    QSizeF frameSize() const override;
    int bleed() const override { return 0; }
    void paintButton(QPainter& painter, const QRectF& frame) const override;

private:
    IconButtonStyle m_style;
    bool m_open = false;
    SpringValue m_openAmount;
};

} // namespace kelvra
