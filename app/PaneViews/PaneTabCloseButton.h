#pragma once

#include <QAbstractButton>

#include "PaneViews/CachedSymbol.h"
#include "Theme/Theme.h"

namespace kelvra {

// The 16-point close button in the trailing slot of a pane-tab cell. Its glyph is brighter while
// the pointer is on it, and its look depends on whether the cell is hovered or active, which the
// cell tells it.
class PaneTabCloseButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int size = 16;

    explicit PaneTabCloseButton(QWidget* parent);

    void setLook(const Theme& theme, bool cellHovering, bool cellActive);
    bool isCloseHovering() const { return m_closeHovering; }
    QSize sizeHint() const override { return {size, size}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme m_theme;
    bool m_cellHovering = false;
    bool m_cellActive = false;
    bool m_closeHovering = false;
    CachedSymbol m_symbol;
};

} // namespace kelvra
