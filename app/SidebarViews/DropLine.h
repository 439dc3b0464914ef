#pragma once

#include <QWidget>

#include "Theme/Theme.h"
#include "Workspaces/WorkspaceSidebarDrag.h"

namespace kelvra {

// Where a dragged workspace or group would land between two rows: a 1.5-point capsule along the
// top or bottom edge of its host row, 6 points short of each end and pushed 1.75 points out of
// the row, so the lines of two neighbouring rows 2 points apart cover the same strip. Widgets
// cannot draw outside themselves, so the panel lays this over its rows at the host row's edge;
// it takes no pointer input, so drops reach the row below it.
class DropLine final : public QWidget {
    Q_OBJECT

public:
    using Edge = WorkspaceSidebarDrag::Edge;

    static constexpr double thickness = 1.5;
    static constexpr double inset = 6;
    static constexpr double offset = 1.75;

    DropLine(Theme theme, QWidget* parent = nullptr);

    void setTheme(Theme theme);
    // Lays the line on that edge of a row whose rectangle (in the parent's coordinates) is `row`.
    void place(const QRectF& row, Edge edge);
    Edge edge() const { return m_edge; }

    // The capsule for a row's rectangle and edge, in the same coordinates.
    static QRectF lineRect(const QRectF& row, Edge edge);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme m_theme;
    Edge m_edge = Edge::top;
    QRectF m_line;
};

} // namespace kelvra
