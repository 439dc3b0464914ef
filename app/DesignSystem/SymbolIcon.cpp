#include "DesignSystem/SymbolIcon.h"

#include <QCache>
#include <QFile>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

namespace kelvra {

namespace {

const QHash<QString, QString>& symbolMap() {
    static const QHash<QString, QString> map{
        {"plus", "plus"},
        {"xmark", "x"},
        {"checkmark", "check"},
        {"chevron.right", "chevron-right"},
        {"chevron.down", "chevron-down"},
        {"chevron.left", "chevron-left"},
        {"gearshape", "settings"},
        {"arrow.down.doc", "file-down"},
        {"arrow.down.doc.fill", "file-down"},
        {"doc.text", "file-text"},
        {"doc.badge.plus", "file-plus"},
        {"folder", "folder"},
        {"folder.fill", "folder-open"},
        {"terminal", "terminal"},
        {"globe", "globe"},
        {"magnifyingglass", "search"},
        {"sparkles", "sparkles"},
        {"info.circle", "info"},
        {"info.circle.fill", "info"},
        {"exclamationmark.triangle", "triangle-alert"},
        {"exclamationmark.triangle.fill", "triangle-alert"},
        {"checkmark.circle", "circle-check"},
        {"checkmark.circle.fill", "circle-check"},
        {"mic", "mic"},
        {"mic.fill", "mic"},
        {"mic.slash", "mic-off"},
        {"sidebar.left", "panel-left"},
        {"sidebar.right", "panel-right"},
        {"rectangle.bottomthird.inset.filled", "panel-bottom"},
        {"arrow.clockwise", "refresh-cw"},
        {"trash", "trash-2"},
        {"pencil", "pencil"},
        {"doc.on.doc", "copy"},
        {"link", "link"},
        {"paperplane", "send"},
        {"paperplane.fill", "send"},
        {"bolt", "zap"},
        {"bolt.fill", "zap"},
        {"person.2", "users"},
        {"photo", "image"},
        {"tray.and.arrow.down", "inbox"},
        {"arrow.triangle.branch", "git-branch"},
        {"arrow.triangle.pull", "git-pull-request"},
        {"play.fill", "play"},
        {"stop.fill", "square"},
        {"ellipsis", "ellipsis"},
        {"eye", "eye"},
        {"bell", "bell"},
        {"square.and.arrow.up", "upload"},
        {"square.and.arrow.down", "download"},
        {"arrow.down.to.line", "arrow-down-to-line"},
        {"text.insert", "arrow-down-to-line"},
        {"cpu", "bot"},
        {"bubble.left", "message-square"},
        {"keyboard", "keyboard"},
        // The keyboard page: shortcut actions and row controls, by the nearest icon of the set.
        {"arrow.counterclockwise", "rotate-ccw"},
        {"xmark.circle.fill", "x"},
        {"plus.square.on.square", "plus"},
        {"plus.rectangle", "plus"},
        {"xmark.rectangle", "x"},
        {"xmark.square", "x"},
        {"arrow.right.square", "arrow-right"},
        {"arrow.left.square", "chevron-left"},
        {"chevron.right.2", "chevron-right"},
        {"chevron.left.2", "chevron-left"},
        {"rectangle.split.2x1", "panel-right"},
        {"rectangle.split.1x2", "panel-bottom"},
        {"eraser", "trash-2"},
        {"clock.arrow.circlepath", "rotate-ccw"},
        {"sparkles.rectangle.stack", "sparkles"},
        {"bubble.left.and.text.bubble.right", "messages-square"},
        {"bubble.left.and.bubble.right.fill", "message-square"},
        {"plus.bubble", "message-square"},
        {"safari", "globe"},
        {"point.3.connected.trianglepath.dotted", "waypoints"},
        {"wand.and.stars", "sparkles"},
        {"wand.and.rays", "sparkles"},
        {"sparkle", "sparkles"},
        {"text.magnifyingglass", "search"},
        {"chevron.down.circle", "chevron-down"},
        {"command", "keyboard"},
        {"lock", "lock"},
        {"lock.fill", "lock"},
        {"lock.shield.fill", "shield"},
        {"checkmark.shield", "shield-check"},
        {"arrow.right", "arrow-right"},
        {"calendar.badge.clock", "calendar-clock"},
        {"flag.checkered", "flag"},
        {"person.crop.circle", "circle-user"},
        {"chevron.up.chevron.down", "chevrons-up-down"},
        {"rectangle.portrait.and.arrow.right", "log-out"},
        {"arrow.up.right", "arrow-up-right"},
        {"lock.open.fill", "lock-open"},
        {"square.grid.2x2", "layout-grid"},
        {"square.grid.2x2.fill", "layout-grid"},
        {"gauge.with.needle", "gauge"},
        {"gauge.with.needle.fill", "gauge"},
        {"puzzlepiece.extension", "puzzle"},
        {"puzzlepiece.extension.fill", "puzzle"},
        {"terminal.fill", "terminal"},
        {"cube.transparent", "box"},
        {"crown", "crown"},
        {"crown.fill", "crown"},
        {"person.2.fill", "users"},
        {"envelope", "mail"},
        {"envelope.fill", "mail"},
        {"plus.circle", "circle-plus"},
        {"arrow.up.left.and.arrow.down.right", "maximize-2"},
        {"arrow.down.right.and.arrow.up.left", "minimize-2"},
        {"bubble.left.and.bubble.right", "messages-square"},
        {"arrow.3.trianglepath", "recycle-arrows"},
        {"pencil.line", "pencil"},
        {"doc.richtext", "file-text"},
    };
    return map;
}

// SVG bytes with the icon's "currentColor" resolved, so the renderer draws plain black that is
// then tinted; the parsed renderers are kept (the set is small and fixed).
QSvgRenderer* rendererFor(const QString& path) {
    static QHash<QString, QSvgRenderer*> renderers;
    if (auto found = renderers.find(path); found != renderers.end())
        return *found;
    QFile file(path);
    QSvgRenderer* renderer = nullptr;
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray svg = file.readAll();
        svg.replace("currentColor", "#000000");
        renderer = new QSvgRenderer(svg);
        if (!renderer->isValid()) {
            delete renderer;
            renderer = nullptr;
        }
    }
    renderers.insert(path, renderer);
    return renderer;
}

} // namespace

QString SymbolIcon::resourcePath(const QString& symbolName) {
    const QString file = symbolMap().value(symbolName, symbolName);
    const QString path = QStringLiteral(":/kelvra/icons/%1.svg").arg(file);
    return QFile::exists(path) ? path : QString();
}

bool SymbolIcon::exists(const QString& symbolName) {
    return !resourcePath(symbolName).isEmpty();
}

QImage SymbolIcon::render(const QString& symbolName, double pointSize, const QColor& color,
                          double devicePixelRatio) {
    const QString path = resourcePath(symbolName);
    QSvgRenderer* renderer = path.isEmpty() ? nullptr : rendererFor(path);
    if (!renderer || pointSize <= 0)
        return {};
    const int pixels = std::max(1, static_cast<int>(std::lround(pointSize * devicePixelRatio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer->render(&painter, QRectF(0, 0, pixels, pixels));
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

void SymbolIcon::paint(QPainter& painter, const QRectF& rect, const QString& symbolName, double pointSize,
                       const QColor& color) {
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage image = render(symbolName, pointSize, color, dpr);
    if (image.isNull())
        return;
    const QSizeF size(image.width() / dpr, image.height() / dpr);
    painter.drawImage(QPointF(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2), image);
}

} // namespace kelvra
