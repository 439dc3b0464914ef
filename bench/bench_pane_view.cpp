// A divider drag over a pane tab of 32 panes (four columns of eight), per pointer event: the
// tree operation, the relayout of the area and an offscreen repaint, with the application's own
// pane cards (face, header, frame and focus ring shadow). Beside it, nested QSplitters holding
// the same cards in the same layout, resized by the same steps and repainted the same way.

#include <QApplication>
#include <QMouseEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include "OffscreenApplication.h"

#include "AppModel/AppModel.h"
#include "AppModel/WorkspaceTab.h"
#include "PaneViews/BranchView.h"
#include "PaneViews/PaneDividerHandle.h"
#include "PaneViews/PaneNodeView.h"
#include "PaneViews/PaneTreeView.h"
#include "PaneViews/PaneCardMounts.h"
#include "PaneViews/PaneContainerView.h"
#include "Panes/PaneDragController.h"
#include "Settings/SettingsStore.h"

using namespace kelvra;

namespace {

constexpr int columns = 4;
constexpr int rows = 8;
constexpr QSize area(1600, 1000);

void ensureApplication() {
    bench::ensureOffscreenApplication("pane_view_bench");
}

// The pointer's offset from the press at step i: back and forth across 400 points.
int dragOffset(std::int64_t step) {
    const int phase = int(step % 100);
    return (phase < 50 ? phase : 100 - phase) * 8 - 200;
}

// The cards the application's pane area makes, with nothing mounted by other features.
PaneCardFactory applicationCards(AppModel& app) {
    return PaneContainerView::factory(app, std::make_shared<PaneCardMounts>());
}

PaneNode gridTree() {
    PaneBranch root{Uuid::random(), SplitAxis::horizontal, {}};
    for (int c = 0; c < columns; ++c) {
        PaneBranch column{Uuid::random(), SplitAxis::vertical, {}};
        for (int r = 0; r < rows; ++r)
            column.children.push_back(
                {1, PaneLeaf{Uuid::random(), PaneKind::terminal, "pane " + std::to_string(c * rows + r)}});
        root.children.push_back({1, PaneNode(std::move(column))});
    }
    return PaneNode(std::move(root));
}

// How a step is painted: not at all, the whole view at once, or what the step marked dirty, as the
// window paints it when the event loop comes round (the repaint a user waits for).
enum Repaint : std::int64_t { none = 0, whole = 1, dirty = 2 };

void paintStep(QWidget& window, std::int64_t repaint) {
    if (repaint == whole)
        window.repaint();
    else if (repaint == dirty)
        QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
}

void sendMouse(QWidget* target, QEvent::Type type, QPointF local, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, local, local, target->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void paneTreeDividerDrag(benchmark::State& state) {
    ensureApplication();
    AppModel app(AppSettings{}, std::make_unique<SettingsStore>());
    const PaneNode tree = gridTree();
    auto workspace = std::make_shared<WorkspaceTab>(
        WorkspaceTab::Fields{Uuid::random(),
                             {},
                             {},
                             {},
                             {},
                             {},
                             {},
                             {},
                             {{Uuid::random(), std::nullopt, tree, tree.leafIds().front(), {}}}});
    PaneTreeView view(app, workspace, applicationCards(app));
    view.resize(area);
    view.show();
    QApplication::processEvents();
    PaneDividerHandle* divider = view.rootView()->branchView()->dividers().front();
    const QPointF grip(divider->width() / 2.0, divider->height() / 2.0);
    sendMouse(divider, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    std::int64_t step = 0;
    for (auto _ : state) {
        sendMouse(divider, QEvent::MouseMove, grip + QPointF(dragOffset(++step), 0), Qt::NoButton,
                  Qt::LeftButton);
        paintStep(view, state.range(0));
    }
    sendMouse(divider, QEvent::MouseButtonRelease, grip, Qt::LeftButton, Qt::NoButton);
    benchmark::DoNotOptimize(workspace->paneTree().layoutSignature());
}

// The same cards in splitters: what is left of the difference is the pane tree's own doing.
void nestedSplitterResize(benchmark::State& state) {
    ensureApplication();
    AppModel app(AppSettings{}, std::make_unique<SettingsStore>());
    const PaneNode tree = gridTree();
    WorkspaceTab workspace(
        WorkspaceTab::Fields{Uuid::random(),
                             {},
                             {},
                             {},
                             {},
                             {},
                             {},
                             {},
                             {{Uuid::random(), std::nullopt, tree, tree.leafIds().front(), {}}}});
    PaneDragController controller;
    const PaneCardFactory makeCard = applicationCards(app);
    QSplitter root(Qt::Horizontal);
    root.setHandleWidth(2);
    const std::vector<PaneLeaf> leaves = tree.leaves();
    for (int c = 0; c < columns; ++c) {
        auto* column = new QSplitter(Qt::Vertical);
        column->setHandleWidth(2);
        for (int r = 0; r < rows; ++r) {
            // A card sits 6 points inside its cell, as in the pane tree.
            auto* cell = new QWidget;
            auto* inset = new QVBoxLayout(cell);
            inset->setContentsMargins(6, 6, 6, 6);
            inset->addWidget(makeCard({workspace, leaves[std::size_t(c * rows + r)], 0, controller, {}}));
            column->addWidget(cell);
        }
        root.addWidget(column);
    }
    root.resize(area);
    root.show();
    QApplication::processEvents();
    const int share = (area.width() - 2 * (columns - 1)) / columns;
    std::int64_t step = 0;
    for (auto _ : state) {
        const int offset = dragOffset(++step);
        root.setSizes({share + offset, share - offset, share, share});
        paintStep(root, state.range(0));
    }
}

// The argument names the repaint after every pointer event; none gives the layout's share.
BENCHMARK(paneTreeDividerDrag)
    ->Arg(dirty)
    ->Arg(whole)
    ->Arg(none)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(nestedSplitterResize)
    ->Arg(dirty)
    ->Arg(whole)
    ->Arg(none)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
