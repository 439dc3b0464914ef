#include "Panes/PaneActivation.h"

#include <QObject>
#include <gtest/gtest.h>

namespace kelvra {
namespace {

TEST(PaneActivation, EqualityIgnoresTheAction) {
    const Uuid pane = Uuid::random();
    int workspace = 0;
    int ran = 0;
    PaneActivation first{pane, &workspace, [&] { ran += 1; }};
    PaneActivation second{pane, &workspace, [&] { ran += 10; }};
    EXPECT_EQ(first, second);
    int otherWorkspace = 0;
    EXPECT_NE(first, (PaneActivation{pane, &otherWorkspace, {}}));
    EXPECT_NE(first, (PaneActivation{Uuid::random(), &workspace, {}}));
    EXPECT_EQ(ran, 0);
}

TEST(PaneActivation, NoneLooksOnlyAtThePane) {
    int workspace = 0;
    EXPECT_TRUE(PaneActivation::none().isNone());
    EXPECT_TRUE((PaneActivation{std::nullopt, &workspace, {}}).isNone());
    EXPECT_FALSE((PaneActivation{Uuid::random(), nullptr, {}}).isNone());
    PaneActivation::none().action(); // does nothing, and must not be empty
}

TEST(PaneActivationKey, DescendantsReadTheNearestValueAndOutsidersReadNone) {
    QObject card;
    QObject content(&card);
    QObject grid(&content);
    QObject outside;

    int focused = 0;
    const Uuid pane = Uuid::random();
    PaneActivationKey.write(&card, PaneActivation{pane, &card, [&] { ++focused; }});

    const PaneActivation read = PaneActivationKey.read(&grid);
    EXPECT_EQ(read.paneID, pane);
    read.action();
    EXPECT_EQ(focused, 1);
    EXPECT_TRUE(PaneActivationKey.read(&outside).isNone());

    const Uuid inner = Uuid::random();
    PaneActivationKey.write(&content, PaneActivation{inner, &card, {}});
    EXPECT_EQ(PaneActivationKey.read(&grid).paneID, inner);
    EXPECT_EQ(PaneActivationKey.read(&card).paneID, pane);

    PaneActivationKey.erase(&content);
    EXPECT_EQ(PaneActivationKey.read(&grid).paneID, pane);
}

TEST(PaneActivationKey, ReparentingChangesWhatAViewReads) {
    QObject cardA;
    QObject cardB;
    const Uuid paneA = Uuid::random();
    const Uuid paneB = Uuid::random();
    PaneActivationKey.write(&cardA, PaneActivation{paneA, nullptr, {}});
    PaneActivationKey.write(&cardB, PaneActivation{paneB, nullptr, {}});
    QObject view(&cardA);
    EXPECT_EQ(PaneActivationKey.read(&view).paneID, paneA);
    view.setParent(&cardB);
    EXPECT_EQ(PaneActivationKey.read(&view).paneID, paneB);
    view.setParent(nullptr);
}

} // namespace
} // namespace kelvra
