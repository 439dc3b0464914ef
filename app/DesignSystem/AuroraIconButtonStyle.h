#pragma once

#include <QColor>
#include <QRectF>

#include "DesignSystem/ButtonBody.h"
#include "DesignSystem/ButtonState.h"
#include "DesignSystem/ShadowCache.h"
#include "Theme/Theme.h"

namespace kelvra {

// What an aurora button shows; every colour is the tint at some opacity except the glyph.
struct AuroraIconButtonLook final {
    QColor glyph;
    ShadowSpec glyphGlow;
    QColor halo;
    double haloScale = 0.35;
    QColor plateTop;
    QColor plateBottom;
    QColor borderStart;
    QColor borderEnd;
    ShadowSpec outerShadow;
    double scale = 1;
    double opacity = 1;
};

// The glowing toggle icon button of tool strips and microphones: a bare icon at rest, a tinted
// plate with a halo when hovered, brighter when active.
struct AuroraIconButtonStyle final {
    Theme theme;
    Color tint;
    double size = 26;
    bool isActive = false;
    double iconSize = 12;

    static constexpr double cornerRadius = 8;
    static constexpr double haloBlur = 9;

    // `state.active` is the animated active amount; `isActive` is where it is heading.
    AuroraIconButtonLook look(const ButtonState& state) const;
    QSizeF frameSize() const { return {size, size - 2}; }
    // The halo's diameter before its blur.
    double haloDiameter() const { return size * 0.62; }
    void paint(QPainter& painter, const QRectF& frame, const ButtonLabel& label, const ButtonState& state) const;
};

// A button drawn with the aurora style. A disabled aurora button never takes its hover look.
class AuroraIconButtonBody final : public ButtonBody {
    Q_OBJECT
public:
    AuroraIconButtonBody(AuroraIconButtonStyle style, const QString& symbolName, QWidget* parent = nullptr);
    // A new style value; a change of `isActive` animates with DS::hover.
    void setStyle(AuroraIconButtonStyle style);
    void finishAnimations() override;

protected:
    QSizeF frameSize() const override { return m_style.frameSize(); }
    int bleed() const override;
    void paintButton(QPainter& painter, const QRectF& frame) const override;

private:
    AuroraIconButtonStyle m_style;
    SpringValue m_active;
};

} // namespace kelvra
