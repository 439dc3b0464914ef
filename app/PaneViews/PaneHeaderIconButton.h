#pragma once

#include <QFont>

#include "DesignSystem/ButtonBody.h"
#include "DesignSystem/IconButtonStyle.h"

namespace kelvra {

// How big and how heavy a header button draws its symbol; the header's symbols are smaller than
// a toolbar's.
struct PaneHeaderGlyph final {
    double points = 9;
    QFont::Weight weight = QFont::Bold;

    bool operator==(const PaneHeaderGlyph&) const = default;
};

// An icon button of the pane header: the 20-point icon button's frame, hover fill and press,
// with the symbol at the header's own size. Made by the pane header.
class PaneHeaderIconButton : public ButtonBody {
    Q_OBJECT
public:
    static constexpr double side = 20;

    PaneHeaderIconButton(const Theme& theme, const QString& symbol, PaneHeaderGlyph glyph, QWidget* parent = nullptr);

    void setTheme(const Theme& theme);
    const Theme& theme() const { return m_style.theme; }
    const PaneHeaderGlyph& glyph() const { return m_glyph; }
    QFont glyphFont() const;

protected:
    QSizeF frameSize() const override;
    int bleed() const override { return 0; }
    void paintButton(QPainter& painter, const QRectF& frame) const override;
    // The fill, the press and the symbol, without anything a subclass lays under or turns.
    void paintIcon(QPainter& painter, const QRectF& frame) const;

private:
    IconButtonStyle m_style;
    PaneHeaderGlyph m_glyph;
};

} // namespace kelvra
