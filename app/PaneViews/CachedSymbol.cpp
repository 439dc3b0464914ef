#include "PaneViews/CachedSymbol.h"

#include <QPainter>

#include "DesignSystem/SymbolIcon.h"

namespace kelvra {

void CachedSymbol::paint(QPainter& painter, const QRectF& rect, const QString& symbolName, double pointSize,
                         const QColor& color) {
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (symbolName != m_name || pointSize != m_pointSize || color != m_color || dpr != m_devicePixelRatio) {
        m_name = symbolName;
        m_pointSize = pointSize;
        m_color = color;
        m_devicePixelRatio = dpr;
        m_image = SymbolIcon::render(symbolName, pointSize, color, dpr);
    }
    if (m_image.isNull())
        return;
    const QSizeF size(m_image.width() / dpr, m_image.height() / dpr);
    painter.drawImage(QPointF(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2),
                      m_image);
}

} // namespace kelvra
