#pragma once

#include <QSizeF>
#include <QStringList>

#include "Input/KeyChord.h"
#include "Theme/Theme.h"

class QPainter;
class QRectF;

namespace kelvra {

// A chord drawn as key caps: one muted cap per modifier, then the key's cap. Painted by the views
// that show a chord (the chord recorder's button).
struct ChordCaps final {
    static constexpr double spacing = 3;
    static constexpr double fontPoints = 10.5;

    // The texts of the caps, left to right ("Ctrl", "Shift", "T").
    static QStringList capTexts(const KeyChord& chord);
    static QSizeF capSize(const QString& text);
    static QSizeF size(const KeyChord& chord);
    // One cap; a muted one draws its text at 55%.
    static void cap(QPainter& painter, const QRectF& frame, const QString& text, bool muted, const Theme& theme);
    // The caps of the chord, centred in `frame`.
    static void paint(QPainter& painter, const QRectF& frame, const KeyChord& chord, const Theme& theme);
};

} // namespace kelvra
