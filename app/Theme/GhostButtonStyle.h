#pragma once

#include <QColor>
#include <QRectF>

#include "Theme/ButtonBody.h"
#include "Theme/ButtonState.h"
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

    static constexpr double fontPoints = 12;
    static constexpr double paddingX = 13;
    static constexpr double paddingY = 7;

    GhostButtonLook look(const ButtonState& state) const;
    QSizeF frameSize(const ButtonLabel& label) const;
    void paint(QPainter& painter, const QRectF& frame, const ButtonLabel& label, const ButtonState& state) const;
};

// A button drawn with the ghost style. Hover follows the pointer even while disabled.
class GhostButtonBody final : public ButtonBody {
    Q_OBJECT
public:
    GhostButtonBody(GhostButtonStyle style, const QString& text, QWidget* parent = nullptr);
    void setStyle(GhostButtonStyle style);

protected:
    QSizeF frameSize() const override { return m_style.frameSize(label()); }
    int bleed() const override { return 0; }
    void paintButton(QPainter& painter, const QRectF& frame) const override;

private:
    GhostButtonStyle m_style;
};

} // namespace kelvra
