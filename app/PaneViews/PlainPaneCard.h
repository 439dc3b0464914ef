#pragma once

#include <QWidget>

#include <memory>

#include "DesignSystem/CardSurface.h"
#include "PaneViews/CachedSymbol.h"
#include "PaneViews/PaneViewContext.h"

namespace kelvra {

class PaneHeaderDrag;

// A pane card with only a header (the pane's title, dragged to move the pane) and an empty
// content area: what the pane area shows where no richer card is made, and what tests and the
// gallery fill it with. It hands its pane's activation to everything inside it, focuses its pane
// when clicked, and marks the focused pane with an accent rim.
class PlainPaneCard final : public QWidget {
    Q_OBJECT

public:
    PlainPaneCard(AppModel& app, const PaneCardRequest& request, QWidget* parent = nullptr);
    ~PlainPaneCard() override;

    // A factory making plain cards.
    static PaneCardFactory factory(AppModel& app);

    // Where the pane's own views go.
    QWidget* content() const { return m_content; }

    static constexpr int headerHeight = 28;
    static constexpr double cornerRadius = 10;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void activate();

    AppModel& m_app;
    WorkspaceTab& m_tab;
    PaneLeaf m_leaf;
    std::unique_ptr<PaneHeaderDrag> m_headerDrag;
    QWidget* m_content;
    CachedSymbol m_icon;
    CardSurface m_surface;
};

} // namespace kelvra
