#pragma once

#include <QWidget>

#include "Theme/Theme.h"

namespace kelvra {

// The round lock badge above the lock cards: a faint disc with a rim and an accent shadow, the
// lock symbol in the accent colour, and a soft accent glow behind it.
class AppLockGlyph final : public QWidget {
    Q_OBJECT
public:
    AppLockGlyph(Theme theme, QString symbol, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    QSize sizeHint() const override;

    static constexpr double badgeDiameter = 78;
    static constexpr double glowDiameter = 110;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme m_theme;
    QString m_symbol;
};

} // namespace kelvra
