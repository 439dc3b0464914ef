#pragma once

#include <QColor>
#include <QImage>
#include <QString>

class QPainter;
class QRectF;

namespace kelvra {

// The one map from the symbol names views use ("xmark", "arrow.down.doc", "sidebar.left") to
// the SVG icons shipped with the application (see icons/LICENSE.txt). Icons are drawn as
// single-colour glyphs in the colour the caller gives.
class SymbolIcon final {
public:
    // The resource path of the icon for a symbol name, or an empty string when there is none.
    // An icon's own file name ("panel-left") is accepted as well.
    static QString resourcePath(const QString& symbolName);
    static bool exists(const QString& symbolName);

    // The icon rendered `pointSize` points square in `color`; a null image for unknown names.
    static QImage render(const QString& symbolName, double pointSize, const QColor& color,
                         double devicePixelRatio = 1.0);
    // Draws it centred in `rect`.
    static void paint(QPainter& painter, const QRectF& rect, const QString& symbolName, double pointSize,
                      const QColor& color);
};

} // namespace kelvra
