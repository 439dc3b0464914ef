#pragma once

#include <QColor>
#include <QRectF>

#include "Theme/ButtonBody.h"
#include "Theme/ButtonState.h"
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

    IconButtonLook look(const ButtonState& state) const;
    QSizeF frameSize() const { return {size, size - 2}; }
    void paint(QPainter& painter, const QRectF& frame, const ButtonLabel& label, const ButtonState& state) const;
};

// A button drawn with the icon style. A disabled icon button never takes its hover look.
class IconButtonBody final : public ButtonBody {
    Q_OBJECT
public:
    IconButtonBody(IconButtonStyle style, const QString& symbolName, QWidget* parent = nullptr);
    void setStyle(IconButtonStyle style);

protected:
    QSizeF frameSize() const override { return m_style.frameSize(); }
    int bleed() const override { return 0; }
    void paintButton(QPainter& painter, const QRectF& frame) const override;

private:
    IconButtonStyle m_style;
};

} // namespace kelvra
