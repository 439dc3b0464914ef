#pragma once

#include <QTimer>
#include <QWidget>

#include "DesignSystem/Presence.h"

namespace kelvra {

// Lets a widget leave through `presence` (its own or one moving it), then deletes it; at once when
// it is not on screen, since nothing would be seen leaving.
inline void leaveThenDelete(QWidget* widget, Presence* presence, const Spring& spring) {
    // Long enough for any of the design system's springs to come to rest.
    constexpr int leavingLifetimeMs = 1500;
    if (!presence || !widget->isVisible()) {
        delete widget;
        return;
    }
    presence->setShown(false, spring);
    QTimer::singleShot(leavingLifetimeMs, widget, &QObject::deleteLater);
}

} // namespace kelvra
