#pragma once

#include <QWidget>

#include "DesignSystem/SpringValue.h"
#include "Theme/Theme.h"

namespace kelvra {

// The three-dot handle over the middle of a pane header that shows the pane can be dragged. It
// has no gesture of its own: presses pass to the header, whose drag moves the pane. While the
// pointer is over it the open-hand cursor is pushed onto the application's override-cursor
// stack; leaving, hiding or destroying the grip pops it, exactly once per push. Made by the
// header, which shows it only while the pane may be dragged.
class PaneDragGrip final : public QWidget {
    Q_OBJECT
public:
    static constexpr double dotDiameter = 2.5;
    static constexpr double dotSpacing = 3;
    static constexpr double horizontalPadding = 8;
    static constexpr double verticalPadding = 5;

    PaneDragGrip(const Theme& theme, QWidget* parent = nullptr);
    ~PaneDragGrip() override;

    void setTheme(const Theme& theme);
    bool hovering() const { return m_hovering; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setHovering(bool hovering);

    Theme m_theme;
    bool m_hovering = false;
    SpringValue m_hover;
};

} // namespace kelvra
