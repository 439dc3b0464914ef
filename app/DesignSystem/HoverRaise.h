#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "DesignSystem/SpringValue.h"

namespace kelvra {

// The lift of cards on hover. Attached to a card widget (and owned by it), it follows the
// pointer over the card and springs a scale the card applies when it paints itself:
//   painter.translate(centre); painter.scale(raise->scale(), raise->scale()); ...
// Widgets cannot be scaled from outside, so the card draws through it.
class HoverRaise final : public QObject {
    Q_OBJECT
public:
    HoverRaise(QWidget* card, double scale, bool enabled);

    void setEnabled(bool enabled);
    bool hovering() const { return m_hovering; }
    // The scale to draw the card at now.
    double scale() const { return m_value.value(); }
    // The scale the card is heading for: `scale` while hovered and enabled, else 1.
    double targetScale() const { return m_value.target(); }
    void finishAnimations() { m_value.snapTo(m_value.target()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateHover();

    QPointer<QWidget> m_card;
    double m_scale;
    bool m_enabled;
    bool m_pointerInside = false;
    bool m_hovering = false;
    SpringValue m_value;
};

} // namespace kelvra
