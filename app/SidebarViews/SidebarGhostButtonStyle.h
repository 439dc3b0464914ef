#pragma once

#include <QSizeF>

#include "DesignSystem/ButtonState.h"
#include "DesignSystem/StyledButtonBody.h"
#include "Theme/Theme.h"

class QPainter;
class QRectF;

namespace kelvra {

// The sidebar's small square icon buttons (new workspace 24, a header's "+" 22, the bottom bar's
// settings and lock 30): the symbol in the sidebar grey at 60 %, full while hovered, on a rounded
// square filled 8 % while hovered and 12 % while pressed.
struct SidebarGhostButtonStyle final {
    Theme theme;
    double size = 24;
    double symbolPoints = 13;

    static constexpr double fontPoints = 13;
    static constexpr double cornerRadius = 6;
    static constexpr bool gatesHoverOnEnabled = false;
    static constexpr bool showsSymbol = true;
    static constexpr int bleed = 0;

    double symbolOpacity(const ButtonState& state) const { return 0.6 + 0.4 * state.hover; }
    // 12 % while pressed, else 8 % while hovered, else none.
    double fillOpacity(const ButtonState& state) const { return state.press > 0.5 ? 0.12 : 0.08 * state.hover; }
    QSizeF frameSize(const ButtonLabel& = {}) const { return {size, size}; }
    void paint(QPainter& painter, const QRectF& frame, const ButtonLabel& label, const ButtonState& state) const;
};

using SidebarGhostButton = StyledButtonBody<SidebarGhostButtonStyle>;

} // namespace kelvra
