#pragma once

#include <QWidget>

#include "Input/KeyChord.h"
#include "Theme/Theme.h"

namespace kelvra {

// A chord drawn as key caps: one muted cap per modifier, then the key's cap.
class ChordCaps final : public QWidget {
    Q_OBJECT
public:
    ChordCaps(KeyChord chord, Theme theme, QWidget* parent = nullptr);

    static constexpr double spacing = 3;
    static constexpr double fontPoints = 10.5;

    // The texts of the caps, left to right ("Ctrl", "Shift", "T").
    static QStringList capTexts(const KeyChord& chord);
    static QSizeF capSize(const QString& text);
    static QSizeF size(const KeyChord& chord);
    // One cap; a muted one draws its text at 55%.
    static void cap(QPainter& painter, const QRectF& frame, const QString& text, bool muted, const Theme& theme);
    static void paint(QPainter& painter, const QRectF& frame, const KeyChord& chord, const Theme& theme);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KeyChord m_chord;
    Theme m_theme;
};

} // namespace kelvra
