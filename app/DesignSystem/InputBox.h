#pragma once

#include <QWidget>

#include "Theme/Theme.h"

namespace kelvra {

// The frame of text inputs: wraps a frameless field (a QLineEdit, a QPlainTextEdit, selectable
// read-only text) with 12 points of padding on a faint rounded plate. Sets the field's font and
// text colour defaults; there is no focus, hover or error state.
class InputBox final : public QWidget {
    Q_OBJECT
public:
    InputBox(QWidget* field, Theme theme, QWidget* parent = nullptr);

    static constexpr double padding = 12;
    static constexpr double cornerRadius = 8;

    QWidget* field() const { return m_field; }
    static void paintFrame(QPainter& painter, const QRectF& frame, const Theme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_field;
    Theme m_theme;
};

} // namespace kelvra
