#include "PaneAreaFixture.h"

#include <QHBoxLayout>
#include <QTest>

#include "PaneViews/PaneCardHost.h"
#include "PaneViews/PlainPaneCard.h"
#include "Settings/SettingsStore.h"
#include "TreeNotation.h"
#include "support/QtWait.h"

namespace kelvra::test {

PaneAreaTest::PaneAreaTest()
    : app(std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>(), scheduler)),
      cardFactory(PlainPaneCard::factory(*app)) {}

PaneAreaTest::~PaneAreaTest() {
    m_window.reset();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "a cursor was left pushed";
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void PaneAreaTest::show(const std::string& notation, QSize area, bool inModel) {
    showPaneTabs({notation}, area, inModel);
}

void PaneAreaTest::showPaneTabs(const std::vector<std::string>& notations, QSize area, bool inModel) {
    std::vector<WorkspaceTab::PaneTab> paneTabs;
    for (const std::string& notation : notations) {
        const PaneNode node = tree(notation);
        paneTabs.push_back({Uuid::random(), std::nullopt, node, node.leafIds().front(), std::nullopt});
    }
    auto shown = std::make_shared<WorkspaceTab>(
        WorkspaceTab::Fields{Uuid::random(), {}, {}, {}, {}, {}, {}, {}, std::move(paneTabs)});
    if (inModel)
        app->addWorkspace(shown);
    showWorkspace(std::move(shown), area);
}

void PaneAreaTest::showWorkspace(std::shared_ptr<WorkspaceTab> shown, QSize area) {
    workspace = std::move(shown);
    m_window = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    sidebarField = new QLineEdit;
    sidebarField->setFixedWidth(sidebarWidth);
    layout->addWidget(sidebarField, 0, Qt::AlignTop);
    m_view = new PaneTreeView(*app, workspace, cardFactory);
    m_view->setFixedSize(area);
    layout->addWidget(m_view);
    m_window->resize(sidebarWidth + area.width(), area.height());
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QApplication::setActiveWindow(m_window.get());
    settle();
}

QWidget* PaneAreaTest::card(const Uuid& leaf) const {
    PaneCardHost* host = m_view->cardHost(leaf);
    return host ? host->card() : nullptr;
}

QWidget* PaneAreaTest::cardContent(const Uuid& leaf) const {
    auto* plain = qobject_cast<PlainPaneCard*>(card(leaf));
    return plain ? plain->content() : nullptr;
}

QPoint PaneAreaTest::windowPoint(QPointF areaPoint) const {
    return m_view->mapTo(m_window.get(), areaPoint.toPoint());
}

QPoint PaneAreaTest::windowPoint(const QWidget* widget, QPointF point) const {
    return widget->mapTo(m_window.get(), point.toPoint());
}

QImage PaneAreaTest::picture() const {
    return m_view->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

void PaneAreaTest::settle() const {
    // Spring and highlight animations have no signal of rest; the picture stops changing.
    EXPECT_TRUE(waitUntil([&] { return !m_view->isAnimatingStructure(); }));
    QImage last;
    EXPECT_TRUE(waitUntil([&] {
        QTest::qWait(60);
        QImage now = picture();
        const bool still = now == last;
        last = std::move(now);
        return still;
    }));
}

std::string PaneAreaTest::shownTree() const {
    return describe(workspace->paneTree());
}

} // namespace kelvra::test
