#pragma once

#include <QColor>
#include <QRectF>

#include "DesignSystem/ButtonState.h"
#include "DesignSystem/StyledButtonBody.h"
#include "DesignSystem/ShadowCache.h"
#include "Theme/Theme.h"

namespace kelvra {

// What a primary button shows in one state.
struct PrimaryButtonLook final {
    QColor text;
    QColor gradientTop;
    QColor gradientBottom;
    QColor border;
    ShadowSpec shadow;
    double scale = 1;
    double opacity = 1;
};

// The filled call-to-action button, in the caller's tint.
struct PrimaryButtonStyle final {
    Theme theme;
    Color tint;

    static constexpr double fontPoints = 12.5;
    static constexpr double paddingX = 16;
    static constexpr double paddingY = 8;
    // Hover follows the pointer even while disabled; the disabled opacity still applies.
    static constexpr bool gatesHoverOnEnabled = false;
    static constexpr bool showsSymbol = false;
    // The hovered shadow (radius 14, 3 down) reaches this far past the capsule.
    static constexpr int bleed = 16;

    PrimaryButtonLook look(const ButtonState& state) const;
    QSizeF frameSize(const ButtonLabel& label) const;
    void paint(QPainter& painter, const QRectF& frame, const ButtonLabel& label, const ButtonState& state) const;
};

using PrimaryButtonBody = StyledButtonBody<PrimaryButtonStyle>;

} // namespace kelvra
