#pragma once

#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AppModel/AppModel.h"
#include "AppModel/WorkspaceTab.h"
#include "PaneViews/PaneTreeView.h"
#include "support/ManualScheduler.h"

namespace kelvra::test {

// A window with a sidebar strip (a plain field, outside every pane) on the left and a pane area
// of plain cards on the right, shown on the offscreen platform. Pointer and key events go to the
// window, so they take the real path from the window to the widgets. The workspace is not added
// to the model, so the only layout saves scheduled are those the views ask for.
class PaneAreaTest : public testing::Test {
public:
    static constexpr int sidebarWidth = 100;

    PaneAreaTest();
    ~PaneAreaTest() override;

    // Shows a workspace of one pane tab holding `notation` (see TreeNotation.h), focused on its
    // first leaf, in an area of the given size. `inModel` adds the workspace to the model, which
    // its pane moves need (and which then saves the layout after every change).
    void show(const std::string& notation, QSize area = {802, 600}, bool inModel = false);
    // The same with a pane tab for each tree, the first one shown.
    void showPaneTabs(const std::vector<std::string>& notations, QSize area = {802, 600},
                      bool inModel = false);
    // Shows `workspace` as it is.
    void showWorkspace(std::shared_ptr<WorkspaceTab> workspace, QSize area = {802, 600});
    // Drops the window and the area with it.
    void closeWindow() { m_window.reset(); }

    QWindow* window() const { return m_window->windowHandle(); }
    QWidget* windowWidget() const { return m_window.get(); }
    PaneTreeView& view() const { return *m_view; }
    // The plain card of a shown leaf (null when it is not shown).
    QWidget* card(const Uuid& leaf) const;
    QWidget* cardContent(const Uuid& leaf) const;
    // A point of the area (its coordinates) in the window's coordinates.
    QPoint windowPoint(QPointF areaPoint) const;
    QPoint windowPoint(const QWidget* widget, QPointF point) const;
    // The area as it looks now, in area coordinates.
    QImage picture() const;
    // Waits until card transitions, highlight and hover animations have come to rest.
    void settle() const;

    std::string shownTree() const;

    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::unique_ptr<AppModel> app;
    std::shared_ptr<WorkspaceTab> workspace;
    QLineEdit* sidebarField = nullptr;
    // The cards shown: plain cards unless a test sets another factory before showing.
    PaneCardFactory cardFactory;

private:
    std::unique_ptr<QWidget> m_window;
    PaneTreeView* m_view = nullptr;
};

} // namespace kelvra::test
