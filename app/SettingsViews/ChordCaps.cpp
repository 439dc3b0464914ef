#include "SettingsViews/ChordCaps.h"

#include <QFontMetricsF>
#include <QPainter>

#include "DesignSystem/DesignPaint.h"

namespace kelvra {

using namespace DesignPaint;

QStringList ChordCaps::capTexts(const KeyChord& chord) {
    QStringList texts = chord.modifierNames();
    texts << chord.keyLabel();
    return texts;
}

QSizeF ChordCaps::capSize(const QString& text) {
    const QFontMetricsF metrics(DesignPaint::font(fontPoints, QFont::DemiBold, true));
    return {std::max(20.0, metrics.horizontalAdvance(text) + 10), std::max(18.0, metrics.height())};
}

QSizeF ChordCaps::size(const KeyChord& chord) {
    double width = 0;
    double height = 0;
    for (const QString& text : capTexts(chord)) {
        const QSizeF one = capSize(text);
        width += one.width() + (width > 0 ? spacing : 0);
        height = std::max(height, one.height());
    }
    return {width, height};
}

void ChordCaps::cap(QPainter& painter, const QRectF& frame, const QString& text, bool muted, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(hoverFill(theme));
    painter.drawRoundedRect(frame, 4, 4);
    strokeInside(painter, frame, 4, 0.5, neutral(theme, 0.12));
    painter.setFont(DesignPaint::font(fontPoints, QFont::DemiBold, true));
    painter.setPen(withOpacity(theme.foreground, muted ? 0.55 : 1.0));
    painter.drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

void ChordCaps::paint(QPainter& painter, const QRectF& frame, const KeyChord& chord, const Theme& theme) {
    const QStringList texts = capTexts(chord);
    const QSizeF whole = size(chord);
    double x = frame.center().x() - whole.width() / 2;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QSizeF one = capSize(texts[i]);
        const QRectF rect(x, frame.center().y() - one.height() / 2, one.width(), one.height());
        cap(painter, rect, texts[i], i + 1 < texts.size(), theme);
        x += one.width() + spacing;
    }
}

} // namespace kelvra
