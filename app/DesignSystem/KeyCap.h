#pragma once

#include <QWidget>

#include "Theme/Theme.h"

namespace kelvra {

// A keyboard-key badge for shortcut hints: the text verbatim in small monospaced type.
class KeyCap final : public QWidget {
    Q_OBJECT
public:
    KeyCap(QString text, Theme theme, QWidget* parent = nullptr);

    static constexpr double fontPoints = 9.5;
    static constexpr double paddingX = 5;
    static constexpr double paddingY = 2.5;
    static constexpr double cornerRadius = 4;

    static QSizeF frameSize(const QString& text);
    static void paint(QPainter& painter, const QRectF& frame, const QString& text, const Theme& theme);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Theme m_theme;
};

} // namespace kelvra
