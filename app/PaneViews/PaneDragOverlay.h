#pragma once

#include <QPointer>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

#include "DesignSystem/SpringValue.h"
#include "PaneViews/CachedSymbol.h"
#include "Panes/PaneDragController.h"
#include "Theme/Theme.h"

namespace kelvra {

// Drawn over a pane tab's whole area, above the cards, while a pane is dragged by its header: a
// translucent rounded rectangle where the pane would land (sliding from one target to the next)
// and a tag with the pane's icon and title that follows the pointer. It takes no pointer events.
// Made by the tree view with its drag controller.
class PaneDragOverlay final : public QWidget {
    Q_OBJECT

public:
    PaneDragOverlay(PaneDragController& controller, const Theme& theme, QWidget* parent = nullptr);

    void setTheme(const Theme& theme);

    // The tag's panel for the drag under way, in the area's coordinates; none without a drag.
    std::optional<QRectF> tagRect() const;

    // The tag sits this far below and right of the pointer; its title is cut beyond titleWidth.
    static constexpr QPointF tagOffset{12, 14};
    static constexpr double titleWidth = 200;
    static constexpr double highlightCornerRadius = 6;
    // The symbol shown in the tag for a pane kind.
    static QString iconName(PaneKind kind);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void targetChanged();
    void dragChanged();
    void showWhatIsDrawn();
    QRectF tagRectFor(const PaneDragController::DragState& drag, QPointF pointer) const;
    QString elidedTitle(const PaneDragController::DragState& drag) const;
    void paintHighlight(QPainter& painter) const;
    void paintTag(QPainter& painter) const;

    QPointer<PaneDragController> m_controller;
    Theme m_theme;
    // The highlight's rectangle slides between targets; its opacity fades it in and out.
    QRectF m_highlightFrom;
    QRectF m_highlightTo;
    QVariantAnimation m_highlightMove;
    QVariantAnimation m_highlightFade;
    // The tag of the last drag stays for its leaving animation.
    std::optional<PaneDragController::DragState> m_tagDrag;
    SpringValue m_tagPresence;
    mutable CachedSymbol m_tagIcon;
};

} // namespace kelvra
