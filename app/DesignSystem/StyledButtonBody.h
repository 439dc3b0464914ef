#pragma once

#include <QString>

#include <utility>

#include "DesignSystem/ButtonBody.h"

namespace kelvra {

// A button drawn by one of the stateless button styles. The style says how big the frame is for
// a label, how far past it the style draws (`bleed`), whether its label is a symbol rather than
// text, and whether a disabled button may still take its hover look.
template <class Style>
class StyledButtonBody final : public ButtonBody {
public:
    // `label` is the text, or the symbol name for a style that shows symbols.
    StyledButtonBody(Style style, const QString& label, QWidget* parent = nullptr)
        : ButtonBody(Style::gatesHoverOnEnabled, parent), m_style(std::move(style)) {
        if constexpr (Style::showsSymbol)
            setSymbol(label);
        else
            setText(label);
    }

    void setStyle(Style style) {
        m_style = std::move(style);
        updateGeometry();
        update();
    }

protected:
    QSizeF frameSize() const override { return m_style.frameSize(label()); }
    int bleed() const override { return Style::bleed; }
    void paintButton(QPainter& painter, const QRectF& frame) const override {
        m_style.paint(painter, frame, label(), state());
    }

private:
    Style m_style;
};

} // namespace kelvra
