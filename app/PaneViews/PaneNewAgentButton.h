#pragma once

#include "PaneViews/PaneHeaderIconButton.h"

namespace kelvra {

// The header's "plus" button that opens the pane agent menu beside its pane. While the menu is
// open for the pane the plus turns 45 degrees and sits on a tinted rounded rectangle; both
// changes spring with the hover animation. Made by the pane header.
class PaneNewAgentButton final : public PaneHeaderIconButton {
    Q_OBJECT
public:
    explicit PaneNewAgentButton(const Theme& theme, QWidget* parent = nullptr);

    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    // The icon's turn now, in degrees.
    double turn() const { return 45 * m_openAmount.value(); }
    void finishAnimations() override;

protected:
    void paintButton(QPainter& painter, const QRectF& frame) const override;

private:
    bool m_open = false;
    SpringValue m_openAmount;
};

} // namespace kelvra
