#include "DesignSystem/DS.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace kelvra {

const Spring& DS::hover() {
    static const Spring spring{0.25, 0.75, 0};
    return spring;
}

const Spring& DS::press() {
    static const Spring spring{0.18, 0.65, 0};
    return spring;
}

const Spring& DS::tabReorder() {
    static const Spring spring{0.22, 1.0, 0};
    return spring;
}

const Spring& DS::structural() {
    static const Spring spring{0.42, 0.82, 0};
    return spring;
}

const Spring& DS::bouncy() {
    static const Spring spring{0.4, 0.6, 0};
    return spring;
}

QRectF DS::menuSwatchCircle(double diameter) {
    return QRectF(0, 0, diameter, diameter).adjusted(0.5, 0.5, -0.5, -0.5);
}

QPixmap DS::menuSwatch(const Color& color, double diameter, double devicePixelRatio) {
    const int pixels = std::max(1, static_cast<int>(std::ceil(diameter * devicePixelRatio)));
    QPixmap pixmap(pixels, pixels);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = menuSwatchCircle(diameter);
    painter.setBrush(color.toQColor());
    // The label colour of the menu, faint, so light swatches keep an edge on light menus.
    QColor label = QGuiApplication::palette().color(QPalette::WindowText);
    label.setAlphaF(0.25f);
    painter.setPen(QPen(label, 1.0));
    painter.drawEllipse(circle);
    return pixmap;
}

} // namespace kelvra
