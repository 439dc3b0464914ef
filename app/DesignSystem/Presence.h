#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

#include "DesignSystem/Spring.h"
#include "DesignSystem/SpringValue.h"

class QWidget;

namespace kelvra {

class PresenceEffect;

// How a widget enters and leaves: it fades, grows from `fromScale` about its centre and slides
// in from `slide` widths away (1 = from its trailing edge, shown only within its own box),
// following a spring. A leaving widget
// stays in place, ignoring the pointer, and is hidden only once it has fully gone, so it is never
// left half-shown. At rest it carries no effect. Owned by (a child of) the widget it moves.
class Presence final : public QObject {
    Q_OBJECT
public:
    Presence(QWidget* widget, double fromScale, double slide = 0);

    // Enters or leaves with `spring`; a widget whose parent is not on screen jumps there.
    void setShown(bool shown, const Spring& spring);
    // Jumps there with no motion.
    void setShownNow(bool shown);
    bool isShown() const { return m_amount.target() == 1; }
    bool isMoving() const { return m_amount.isMoving(); }
    void finish() { m_amount.snapTo(m_amount.target()); }

    // Where the motion is now: 0 gone, 1 fully there (a spring may pass 1 briefly).
    double amount() const { return m_amount.value(); }
    double opacity() const;
    double scale() const;
    // How far the widget is drawn from its place, in pixels.
    QPointF offset() const;

    // The presence attached to `widget`, or null.
    static Presence* of(const QWidget* widget);

private:
    void apply();
    void settle();

    QPointer<QWidget> m_widget;
    double m_fromScale;
    double m_slide;
    SpringValue m_amount;
    QPointer<PresenceEffect> m_effect;
};

} // namespace kelvra
