#pragma once

#include <QAbstractButton>

#include "DesignSystem/ButtonState.h"
#include "DesignSystem/SpringValue.h"

namespace kelvra {

// The widget half of the button styles: holds the one piece of presentation state a button
// has (whether the pointer hovers over it), animates hover with DS::hover and press with
// DS::press, and leaves drawing to the style. The widget is larger than the button's frame by a
// bleed margin on every side so that shadows, halos and the hover scale are not cut off;
// frameRect() is the button's own frame.
class ButtonBody : public QAbstractButton {
    Q_OBJECT
public:
    ~ButtonBody() override;

    // Shows a symbol icon instead of the text.
    void setSymbol(const QString& symbolName);
    ButtonLabel label() const { return {text(), m_symbol}; }

    bool hovering() const { return m_hovering; }
    ButtonState state() const;
    QRectF frameRect() const;
    // Jumps every animation to where it is heading.
    virtual void finishAnimations();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // `gateHoverOnEnabled`: a disabled button never takes its hover look.
    ButtonBody(bool gateHoverOnEnabled, QWidget* parent);

    // The frame of the button for its label, before any bleed.
    virtual QSizeF frameSize() const = 0;
    // How far past the frame this style draws.
    virtual int bleed() const = 0;
    virtual void paintButton(QPainter& painter, const QRectF& frame) const = 0;

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void updateHover();

    bool m_gateHoverOnEnabled;
    bool m_pointerInside = false;
    bool m_hovering = false;
    QString m_symbol;
    SpringValue m_hover;
    SpringValue m_press;
};

} // namespace kelvra
