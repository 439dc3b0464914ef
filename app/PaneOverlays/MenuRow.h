#pragma once

#include <QAbstractButton>
#include <QHBoxLayout>

#include <functional>
#include <vector>

#include "DesignSystem/SpringValue.h"
#include "Theme/Theme.h"

namespace kelvra {

// A row of the floating menus (the new-tab menu, the pane agent menu): the caller's content laid
// out left to right at the leading edge, over a highlight that shows while the pointer is over the
// row or while the menu's keyboard selection is on it (the two look the same and may be on
// different rows at once). The whole row is the button; its content never takes the click.
class MenuRow final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 7;
    static constexpr double highlightOpacity = 0.08;

    MenuRow(Theme theme, bool selected, bool compact, std::function<void()> action, std::vector<QWidget*> content = {},
            QWidget* parent = nullptr);

    void addContent(QWidget* item);
    QHBoxLayout* contentLayout() const { return m_layout; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isHovering() const { return m_hovering; }
    // The highlight's opacity as drawn now.
    double highlight() const;
    // Jumps the hover animation to where it is heading.
    void finishAnimations() { m_hover.snapTo(m_hover.target()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    Theme m_theme;
    bool m_selected;
    bool m_hovering = false;
    SpringValue m_hover;
    QHBoxLayout* m_layout;
};

} // namespace kelvra
