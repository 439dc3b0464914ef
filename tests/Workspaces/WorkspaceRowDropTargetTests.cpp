#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <memory>

#include "Workspaces/WorkspaceDragPayload.h"
#include "Workspaces/WorkspaceRowDropTarget.h"

namespace kelvra {
namespace {

using Item = WorkspaceSidebarDrag::Item;
using Landing = WorkspaceSidebarDrag::Landing;
using Placement = WorkspaceGroupingLogic::Placement;

// A 40-point card row whose rule refuses the top half and offers a line below the card on the
// bottom half, fed real drag events carrying real mime data.
class RowDropTarget : public testing::Test {
protected:
    RowDropTarget() {
        m_row.resize(200, 40);
        auto resolve = [this](const Item&, Placement placement) -> std::optional<Landing> {
            if (placement == Placement::before)
                return std::nullopt;
            return Landing{"tab-B", Landing::line(placement), Landing::WorkspaceBeside{m_target, placement}};
        };
        auto perform = [this](const Item& item, const Landing::Action& action) {
            m_performed.emplace_back(item, action);
        };
        new WorkspaceRowDropTarget(&m_row, WorkspaceRowDropDelegate(m_drag, "tab-B", 40, resolve, perform));
    }

    // Sends a drag event of the given type at a height in the row; returns whether it was accepted.
    bool send(QEvent::Type type, int y, const QMimeData& mime) {
        const QPoint point(20, y);
        if (type == QEvent::DragEnter) {
            QDragEnterEvent event(point, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton,
                                  Qt::NoModifier);
            return deliver(event);
        }
        if (type == QEvent::DragMove) {
            QDragMoveEvent event(point, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton,
                                 Qt::NoModifier);
            return deliver(event);
        }
        QDropEvent event(point, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        return deliver(event);
    }

    bool deliver(QDropEvent& event) {
        event.ignore();
        QCoreApplication::sendEvent(&m_row, &event);
        if (event.isAccepted()) {
            EXPECT_EQ(event.dropAction(), Qt::MoveAction);
        }
        return event.isAccepted();
    }

    void leave() {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(&m_row, &event);
    }

    QWidget m_row;
    WorkspaceSidebarDrag m_drag;
    const Uuid m_target = Uuid::random();
    const Item m_item = Item::workspace(Uuid::random());
    const std::unique_ptr<QMimeData> m_text = m_drag.start(m_item);
    std::vector<std::pair<Item, Landing::Action>> m_performed;
};

TEST_F(RowDropTarget, TurnsTheRowsDropsOn) {
    EXPECT_TRUE(m_row.acceptDrops());
}

TEST_F(RowDropTarget, DragStartOffersTheTextPayloadAlone) {
    EXPECT_EQ(m_drag.item(), m_item);
    EXPECT_EQ(m_text->formats(), QStringList{"text/plain"});
    EXPECT_EQ(m_text->text().toStdString(), WorkspaceDragPayload::encode(m_item));
}

TEST_F(RowDropTarget, ProposesAMoveOnlyOverALanding) {
    EXPECT_TRUE(send(QEvent::DragEnter, 5, *m_text)) << "a text drag is taken in, so its moves keep coming";
    EXPECT_FALSE(send(QEvent::DragMove, 5, *m_text));
    EXPECT_FALSE(m_drag.landing());
    EXPECT_TRUE(send(QEvent::DragMove, 30, *m_text));
    EXPECT_TRUE(m_drag.indicator("tab-B"));
    EXPECT_FALSE(send(QEvent::DragMove, 10, *m_text));
    EXPECT_FALSE(m_drag.indicator("tab-B"));
}

TEST_F(RowDropTarget, LeavingClearsTheRowsLanding) {
    send(QEvent::DragEnter, 30, *m_text);
    ASSERT_TRUE(send(QEvent::DragMove, 30, *m_text));
    leave();
    EXPECT_FALSE(m_drag.landing());
    EXPECT_FALSE(m_drag.landingOwner());
}

TEST_F(RowDropTarget, DropOfTheDraggedItemActsOnTheNextTurn) {
    send(QEvent::DragEnter, 30, *m_text);
    send(QEvent::DragMove, 30, *m_text);
    EXPECT_TRUE(send(QEvent::Drop, 35, *m_text));
    EXPECT_FALSE(m_drag.item());
    EXPECT_TRUE(m_performed.empty());
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(m_performed.size(), 1u);
    EXPECT_EQ(m_performed[0].first, m_item);
    EXPECT_EQ(m_performed[0].second, Landing::Action(Landing::WorkspaceBeside{m_target, Placement::after}));
}

TEST_F(RowDropTarget, ForeignTextDropIsRefusedSoItsSourceKeepsIt) {
    QMimeData foreign;
    foreign.setText("some selected text");
    send(QEvent::DragEnter, 30, foreign);
    EXPECT_TRUE(send(QEvent::DragMove, 30, foreign)) << "a stale item shows indicators for foreign text";
    EXPECT_FALSE(send(QEvent::Drop, 30, foreign));
    EXPECT_FALSE(m_drag.item());
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(m_performed.empty());
}

TEST_F(RowDropTarget, DragWithoutTextNeverReachesTheDragState) {
    QMimeData files;
    files.setData("application/x-kelvra-other", "payload");
    EXPECT_FALSE(send(QEvent::DragEnter, 30, files));
    EXPECT_FALSE(send(QEvent::DragMove, 30, files));
    EXPECT_FALSE(m_drag.landingOwner());
    EXPECT_FALSE(send(QEvent::Drop, 30, files));
    leave();
    EXPECT_EQ(m_drag.item(), m_item);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(m_performed.empty());
}

} // namespace
} // namespace kelvra
