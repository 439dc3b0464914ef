#include "PaneTabStripFixture.h"

#include <QCursor>
#include <QTest>

#include "PaneViews/PaneTabCell.h"
#include "Settings/SettingsStore.h"
#include "support/QtWait.h"

namespace kelvra::test {

PaneTabStripTest::PaneTabStripTest()
    : app(std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>(), scheduler)) {}

PaneTabStripTest::~PaneTabStripTest() {
    m_window.reset();
}

void PaneTabStripTest::show(const std::vector<PaneKind>& kinds, int stripWidth,
                            const std::vector<std::optional<std::string>>& titles) {
    std::vector<WorkspaceTab::PaneTab> paneTabs;
    paneTabIds.clear();
    leafIds.clear();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const PaneLeaf leaf{Uuid::random(), kinds[i], std::nullopt};
        WorkspaceTab::PaneTab paneTab = WorkspaceTab::PaneTab::forLeaf(leaf);
        if (i < titles.size())
            paneTab.customTitle = titles[i];
        paneTabIds.push_back(paneTab.id);
        leafIds.push_back(leaf.id);
        paneTabs.push_back(std::move(paneTab));
    }
    WorkspaceTab::Fields fields;
    fields.id = Uuid::random();
    fields.paneTabs = std::move(paneTabs);
    workspace = std::make_shared<WorkspaceTab>(std::move(fields));
    app->addWorkspace(workspace);
    app->setActiveTabIndex(0);

    m_window = std::make_unique<QWidget>();
    m_window->setGeometry(0, 0, stripWidth, 80);
    // The pointer starts in the window below the strip, so nothing is hovered or held until a test
    // moves it (and the window has had its enter, so moves reach the cells).
    QCursor::setPos(outsideStrip());
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, app->theme().background.toQColor());
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);
    m_strip = new PaneTabStrip(*app, workspace, m_window.get());
    m_strip->setGeometry(0, 0, stripWidth, int(PaneTabStripGeometry::height));
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QApplication::setActiveWindow(m_window.get());
    settle();
}

void PaneTabStripTest::rebuildStrip() {
    const int width = m_strip->width();
    delete m_strip;
    m_strip = new PaneTabStrip(*app, workspace, m_window.get());
    m_strip->setGeometry(0, 0, width, int(PaneTabStripGeometry::height));
    m_strip->show();
    settle();
}

PaneTabCell* PaneTabStripTest::cellAt(int index) const {
    const auto cells = m_strip->cells();
    return index < int(cells.size()) ? cells[std::size_t(index)] : nullptr;
}

QPoint PaneTabStripTest::outsideStrip() const {
    return {10, 60};
}

QPoint PaneTabStripTest::cellPoint(int index, QPointF inCell) const {
    return cellAt(index)->mapTo(m_window.get(), inCell.toPoint());
}

QPoint PaneTabStripTest::cellCentre(int index) const {
    return cellPoint(index, QPointF(cellAt(index)->rect().center()));
}

int PaneTabStripTest::cellX(int index) const {
    return cellAt(index)->mapTo(m_strip, QPoint(0, 0)).x();
}

void PaneTabStripTest::press(QPoint windowPoint) {
    QTest::mouseMove(window(), windowPoint);
    QTest::mousePress(window(), Qt::LeftButton, {}, windowPoint);
}

void PaneTabStripTest::moveTo(QPoint windowPoint) {
    QTest::mouseMove(window(), windowPoint);
}

void PaneTabStripTest::release(QPoint windowPoint) {
    QTest::mouseRelease(window(), Qt::LeftButton, {}, windowPoint);
}

void PaneTabStripTest::click(QPoint windowPoint) {
    press(windowPoint);
    release(windowPoint);
}

void PaneTabStripTest::dragTo(QPoint from, QPoint to) {
    for (int step = 1; step <= 4; ++step)
        moveTo(from + (to - from) * step / 4);
}

std::vector<Uuid> PaneTabStripTest::order() const {
    std::vector<Uuid> ids;
    for (const auto& paneTab : workspace->paneTabs())
        ids.push_back(paneTab.id);
    return ids;
}

int PaneTabStripTest::indexOf(const Uuid& paneTab) const {
    const auto ids = order();
    return int(std::find(ids.begin(), ids.end(), paneTab) - ids.begin());
}

QImage PaneTabStripTest::picture() const {
    return m_window->grab(m_strip->geometry()).toImage().convertToFormat(QImage::Format_ARGB32);
}

QColor PaneTabStripTest::pixel(QPoint stripPoint) const {
    return picture().pixelColor(stripPoint);
}

void PaneTabStripTest::settle() const {
    // Springs have no signal of rest: jump them, then let queued deletions and paints run.
    m_strip->finishAnimations();
    QTest::qWait(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_strip->finishAnimations();
}

} // namespace kelvra::test
