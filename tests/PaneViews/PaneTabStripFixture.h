#pragma once

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppModel/AppModel.h"
#include "AppModel/WorkspaceTab.h"
#include "PaneViews/PaneTabStrip.h"
#include "support/ManualScheduler.h"

namespace kelvra::test {

// A window whose top row is the pane-tab strip of one workspace in the model, shown on the
// offscreen platform over the theme's background. Pointer events go to the window, so they take
// the real path to the cells.
class PaneTabStripTest : public testing::Test {
public:
    PaneTabStripTest();
    ~PaneTabStripTest() override;

    // A new workspace (the earlier one stays in the model) of one pane tab per kind (each holding one leaf of that kind, titled by
    // `titles` where given), the first active, with a strip `stripWidth` wide.
    void show(const std::vector<PaneKind>& kinds, int stripWidth = 600,
              const std::vector<std::optional<std::string>>& titles = {});
    void show(int count, int stripWidth = 600) { show(std::vector<PaneKind>(std::size_t(count), PaneKind::terminal), stripWidth); }
    // Shows the window again with a fresh strip for the same workspace.
    void rebuildStrip();

    QWindow* window() const { return m_window->windowHandle(); }
    QWidget* windowWidget() const { return m_window.get(); }
    PaneTabStrip& strip() const { return *m_strip; }
    PaneTabCell* cellAt(int index) const;
    // A point of the cell at that index (its coordinates), in the window's coordinates.
    QPoint cellPoint(int index, QPointF inCell) const;
    QPoint cellCentre(int index) const;
    // A point of the window below the strip.
    QPoint outsideStrip() const;
    // Where the cell at that index is drawn now, in the strip's coordinates.
    int cellX(int index) const;

    void press(QPoint windowPoint);
    void moveTo(QPoint windowPoint);
    void release(QPoint windowPoint);
    void click(QPoint windowPoint);
    // Moves the pointer to `to` through a few steps from where it pressed.
    void dragTo(QPoint from, QPoint to);

    // The paneTabs' ids in order, and their indexes by id.
    std::vector<Uuid> order() const;
    int indexOf(const Uuid& paneTab) const;
    // The strip as it looks now.
    QImage picture() const;
    QColor pixel(QPoint stripPoint) const;
    void settle() const;

    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::unique_ptr<AppModel> app;
    std::shared_ptr<WorkspaceTab> workspace;
    std::vector<Uuid> paneTabIds;
    std::vector<Uuid> leafIds;

private:
    std::unique_ptr<QWidget> m_window;
    PaneTabStrip* m_strip = nullptr;
};

} // namespace kelvra::test
