#pragma once

#include <QWidget>

#include <cstddef>
#include <functional>
#include <vector>

#include "Blocks/ComposerMenu.h"
#include "Theme/Theme.h"

namespace kelvra {

// Draws one composer popup (slash commands, skills, "@" files or completions): the header line
// and every row, the highlighted one filled and marked. Pure presentation: the composer (or the
// grid view, for skill mentions typed straight to an agent) supplies the menu and handles the
// keys; a click anywhere on a row reports that row. Owned by the view that hosts it; main thread
// only.
class ComposerMenuView final : public QWidget {
    Q_OBJECT

public:
    explicit ComposerMenuView(QWidget* parent = nullptr);

    // Called with the index of a clicked row.
    std::function<void(std::size_t)> onPick = [](std::size_t) {};

    void apply(const ComposerMenu& menu, const Theme& theme, double fontSize);
    const ComposerMenu& menu() const { return m_menu; }

    // The row rectangles in the view, in row order: what a click hits.
    std::vector<QRectF> rowRects() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    double headerHeight() const;
    double rowHeight() const;

    ComposerMenu m_menu;
    Theme m_theme;
    double m_fontSize = 13;
};

} // namespace kelvra
