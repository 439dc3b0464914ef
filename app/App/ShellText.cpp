#include "App/ShellText.h"

#include <QLabel>

#include "DesignSystem/DesignPaint.h"

namespace kelvra::ShellText {

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QLabel* label(const QString& text, double points, QFont::Weight weight, const QColor& color, bool monospaced) {
    auto* shown = new QLabel(text);
    shown->setTextFormat(Qt::PlainText);
    shown->setFont(DesignPaint::font(points, weight, monospaced));
    QPalette palette = shown->palette();
    palette.setColor(QPalette::WindowText, color);
    shown->setPalette(palette);
    return shown;
}

} // namespace kelvra::ShellText
