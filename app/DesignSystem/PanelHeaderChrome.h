#pragma once

#include <QWidget>

#include "Theme/Theme.h"

namespace kelvra {

// The chrome of a panel's or page's header row: a faint top-lit gradient behind the row and an
// accent hairline along its bottom edge that fades out toward both ends. Wraps the row widget.
class PanelHeaderChrome final : public QWidget {
    Q_OBJECT
public:
    PanelHeaderChrome(QWidget* headerRow, Theme theme, QWidget* parent = nullptr);

    static void paint(QPainter& painter, const QRectF& rect, const Theme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme m_theme;
};

} // namespace kelvra
