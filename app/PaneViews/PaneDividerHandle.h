#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <functional>

#include "DesignSystem/SpringValue.h"
#include "Theme/Theme.h"

namespace kelvra {

// A splitter control: a 2-point line inside a 12-point grip that takes the pointer. Hovering
// highlights the line and pushes a resize cursor (popped on leaving or when the divider goes
// away); a press moved by at least 1 point is a drag, reported as the total translation along
// the divider's axis of movement. The pane tree's dividers are hidden at rest; the main window's
// side splitters use it too. Made and placed by its owner, which answers the callbacks.
class PaneDividerHandle final : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        // The drag's translation since the press: positive to the right or downward.
        std::function<void(double)> onChanged;
        std::function<void()> onEnded;
        // Optional.
        std::function<void()> onDoubleTap;
        // Optional; true when the owner changed the layout in answer to the pointer entering.
        std::function<bool()> onHoverRelayout;
    };

    static constexpr double lineThickness = 2;
    static constexpr double gripThickness = 12;

    // isHorizontal: the divider separates children laid side by side (a vertical line moving left
    // and right).
    PaneDividerHandle(bool isHorizontal, const Theme& theme, bool hidden, Callbacks callbacks,
                      QWidget* parent = nullptr);
    ~PaneDividerHandle() override;

    bool isHorizontal() const { return m_isHorizontal; }
    void setTheme(const Theme& theme);

    // The colour of the line at rest and highlighted (hovered or dragged).
    static Color restingLineColor(const Theme& theme, bool hidden);
    static Color highlightLineColor(const Theme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void setHighlighted();
    void popCursor();
    // One pixel of the line's length with its glow, across the divider's whole thickness.
    QImage crossSection(const QColor& line, double devicePixelRatio) const;

    bool m_isHorizontal;
    Theme m_theme;
    bool m_hidden;
    Callbacks m_callbacks;
    bool m_hovering = false;
    bool m_dragging = false;
    bool m_pushedCursor = false;
    bool m_pressed = false;
    QPointF m_pressPoint; // global, so the translation does not move with the divider
    SpringValue m_highlight;
    // The last cross-section drawn and the line colour it was made with. A tall translucent fill
    // is split across worker threads by the raster engine, which costs more than the fill
    // itself; the cross-section stretched along the divider is one cheap image draw.
    QImage m_crossSection;
    QColor m_crossSectionLine;
    bool m_crossSectionGlows = false;
};

} // namespace kelvra
