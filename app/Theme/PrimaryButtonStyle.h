#pragma once

#include <QColor>
#include <QRectF>

#include "Theme/ButtonBody.h"
#include "Theme/ButtonState.h"
#include "Theme/ShadowCache.h"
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

    PrimaryButtonLook look(const ButtonState& state) const;
    QSizeF frameSize(const ButtonLabel& label) const;
    void paint(QPainter& painter, const QRectF& frame, const ButtonLabel& label, const ButtonState& state) const;
};

// A button drawn with the primary style. Hover follows the pointer even while disabled; the
// disabled opacity still applies.
class PrimaryButtonBody final : public ButtonBody {
    Q_OBJECT
public:
    PrimaryButtonBody(PrimaryButtonStyle style, const QString& text, QWidget* parent = nullptr);
    void setStyle(PrimaryButtonStyle style);

protected:
    QSizeF frameSize() const override { return m_style.frameSize(label()); }
    int bleed() const override;
    void paintButton(QPainter& painter, const QRectF& frame) const override;

private:
    PrimaryButtonStyle m_style;
};

} // namespace kelvra
