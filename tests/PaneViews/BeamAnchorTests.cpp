// Beam anchors collected over a widget tree: what the assignment beam finds on screen.

#include <QWidget>

#include <gtest/gtest.h>

#include "PaneViews/BeamAnchor.h"
#include "TreeNotation.h"

namespace kelvra::test {
namespace {

TEST(BeamAnchor, CollectsShownAnchorsInRootCoordinatesTheLaterWinning) {
    QWidget root;
    root.resize(500, 400);
    auto* panel = new QWidget(&root);
    panel->setGeometry(100, 50, 300, 300);
    auto* first = new QWidget(panel);
    first->setGeometry(10, 10, 40, 40);
    auto* second = new QWidget(panel);
    second->setGeometry(60, 20, 50, 30);
    auto* hidden = new QWidget(&root);
    hidden->setGeometry(0, 0, 20, 20);
    hidden->hide();
    auto* bar = new QWidget(&root);
    bar->setGeometry(0, 360, 500, 40);

    publishBeamAnchor(first, BeamAnchor::pane(A));
    publishBeamAnchor(second, BeamAnchor::pane(A));
    publishBeamAnchor(hidden, BeamAnchor::pane(B));
    publishBeamAnchor(bar, BeamAnchor::assistantBar());
    // Marking a view again replaces its anchor.
    publishBeamAnchor(panel, BeamAnchor::pane(C));
    publishBeamAnchor(panel, BeamAnchor::chatPanel());

    const std::map<BeamAnchor, QRect> expected = {
        {BeamAnchor::pane(A), QRect(160, 70, 50, 30)},
        {BeamAnchor::assistantBar(), QRect(0, 360, 500, 40)},
        {BeamAnchor::chatPanel(), QRect(100, 50, 300, 300)},
    };
    EXPECT_EQ(collectBeamAnchors(&root), expected);
}

} // namespace
} // namespace kelvra::test
