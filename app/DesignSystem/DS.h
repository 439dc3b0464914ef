#pragma once

#include "Theme/Color.h"
#include "DesignSystem/Spring.h"

class QPixmap;
class QRectF;

namespace kelvra {

// The motion constants of the design system and the colour swatch of menus.
struct DS final {
    // Every hover transition.
    static const Spring& hover();
    // Pressed-state feedback.
    static const Spring& press();
    // Reordering pane tabs; critically damped so tabs never overshoot their slot.
    static const Spring& tabReorder();
    // Layout changes: sections appearing, expanding, collapsing.
    static const Spring& structural();
    // Springier emphasis for chips, badges and tiles.
    static const Spring& bouncy();

    // A round swatch of `color` for a menu entry, `diameter` points square, drawn at the
    // given device pixel ratio. Menus show its own colours (it is never tinted).
    static QPixmap menuSwatch(const Color& color, double diameter, double devicePixelRatio = 1.0);
    // The circle the swatch fills and strokes, inside an image of that diameter.
    static QRectF menuSwatchCircle(double diameter);
};

} // namespace kelvra
