#pragma once

#include <QColor>
#include <QRectF>

#include "DesignSystem/ButtonState.h"
#include "DesignSystem/StyledButtonBody.h"
#include "Theme/Theme.h"

namespace kelvra {

struct IconButtonLook final {
    QColor glyph;
    QColor fill;
    double scale = 1;
    double opacity = 1;
};

// The borderless icon button of toolbars and headers, `size` wide and `size` - 2 high.
struct IconButtonStyle final {
    Theme theme;
    double size = 26;

    static constexpr double fontPoints = 12;
    static constexpr double cornerRadius = 6;
    // A disabled icon button never takes its hover look.
    static constexpr bool gatesHoverOnEnabled = true;
    static constexpr bool showsSymbol = true;
    static constexpr int bleed = 0;

    IconButtonLook look(const ButtonState& state) const;
    QSizeF frameSize(const ButtonLabel& = {}) const { return {size, size - 2}; }
    void paint(QPainter& painter, const QRectF& frame, const ButtonLabel& label, const ButtonState& state) const;
};

using IconButtonBody = StyledButtonBody<IconButtonStyle>;

} // namespace kelvra
