#pragma once

#include <QColor>
#include <QRectF>

#include <optional>

#include "DesignSystem/ButtonState.h"
#include "DesignSystem/StyledButtonBody.h"
#include "Theme/Theme.h"

namespace kelvra {

struct GhostButtonLook final {
    QColor text;
    QColor fill;
    QColor border;
    double scale = 1;
    double opacity = 1;
};

// The quiet secondary button: a faint capsule that brightens under the pointer.
struct GhostButtonStyle final {
    Theme theme;
    // A label colour that replaces the quiet foreground (a button that asks for confirmation).
    std::optional<Color> tint = std::nullopt;

    static constexpr double fontPoints = 12;
    static constexpr double paddingX = 13;
    static constexpr double paddingY = 7;
    // Hover follows the pointer even while disabled.
    static constexpr bool gatesHoverOnEnabled = false;
    static constexpr bool showsSymbol = false;
    static constexpr int bleed = 0;

    GhostButtonLook look(const ButtonState& state) const;
    QSizeF frameSize(const ButtonLabel& label) const;
    void paint(QPainter& painter, const QRectF& frame, const ButtonLabel& label, const ButtonState& state) const;
};

using GhostButtonBody = StyledButtonBody<GhostButtonStyle>;

} // namespace kelvra
