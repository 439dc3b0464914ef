#include "PaneViews/PaneTabStrip.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>

#include "AppModel/AppModel.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/IconButtonStyle.h"
#include "PaneViews/NewTabButtonAnchor.h"
#include "PaneViews/PaneTabCell.h"
#include "PaneViews/PaneTabWindowDragGuard.h"

namespace kelvra {

PaneTabStrip::PaneTabStrip(AppModel& app, std::shared_ptr<WorkspaceTab> tab, QWidget* parent)
    : QWidget(parent),
      m_model(app, std::move(tab)),
      m_row(new QScrollArea(this)),
      m_content(new QWidget),
      m_guard(nullptr),
      m_newTab(new IconButtonBody(IconButtonStyle{app.theme(), PaneTabStripGeometry::newTabButtonSize},
                                  QStringLiteral("plus"), this)),
      m_buttonTheme(app.theme()),
      m_scroll(DS::hover(), 0, this),
      m_fadeAnimation(new QVariantAnimation(this)) {
    setFixedHeight(int(PaneTabStripGeometry::height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_row->setFrameShape(QFrame::NoFrame);
    // A press on a tab must not take the focus from a rename field (or from the pane below).
    m_row->setFocusPolicy(Qt::NoFocus);
    m_row->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_row->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_row->setWidgetResizable(false);
    m_row->setWidget(m_content);
    // The row is drawn over the title bar: nothing of the scroll area paints a background.
    m_row->setAutoFillBackground(false);
    m_row->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    m_row->viewport()->installEventFilter(this);
    // Behind the row's viewport, so it covers exactly the visible tabs and never takes a click.
    m_guard = new PaneTabWindowDragGuard(m_row);
    m_guard->lower();

    m_newTab->setToolTip(QStringLiteral("New tab"));
    publishNewTabButtonAnchor(m_newTab);
    connect(m_newTab, &QAbstractButton::clicked, this, [this] { m_model.toggleNewTabMenu(); });

    QScrollBar* bar = m_row->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &PaneTabStrip::updateFades);
    connect(bar, &QScrollBar::rangeChanged, this, &PaneTabStrip::updateFades);
    connect(&m_scroll, &SpringValue::changed, this, [this] {
        if (m_scrollAnimating)
            m_row->horizontalScrollBar()->setValue(int(std::lround(m_scroll.value())));
    });

    m_fadeAnimation->setDuration(150);
    m_fadeAnimation->setEasingCurve(QEasingCurve::OutCubic);
    m_fadeAnimation->setStartValue(0.0);
    m_fadeAnimation->setEndValue(1.0);
    connect(m_fadeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        m_fadeStartAmount = m_fadeFrom.first + ((m_fades.start ? 1.0 : 0.0) - m_fadeFrom.first) * t;
        m_fadeEndAmount = m_fadeFrom.second + ((m_fades.end ? 1.0 : 0.0) - m_fadeFrom.second) * t;
        applyFadeMask();
    });

    // A window that goes to the background mid-drag never sends the release.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        if (focused != window()->windowHandle())
            cancelDrag();
    });

    WorkspaceTab& workspace = m_model.workspace();
    for (auto signal : {&WorkspaceTab::paneTabsChanged, &WorkspaceTab::activePaneTabIndexChanged,
                        &WorkspaceTab::colorIndexChanged, &WorkspaceTab::borderColorIndexChanged,
                        &WorkspaceTab::groupIDChanged})
        connect(&workspace, signal, this, &PaneTabStrip::refresh);
    for (auto signal : {&AppModel::themeChanged, &AppModel::groupsChanged, &AppModel::settingsChanged,
                        &AppModel::agentStateGenerationChanged, &AppModel::paneTitleGenerationChanged})
        connect(&app, signal, this, &PaneTabStrip::refresh);
    refresh();
    m_appeared = true;
}

PaneTabStrip::~PaneTabStrip() = default;

double PaneTabStrip::tabWidth() const {
    return PaneTabStripGeometry::tabWidth(m_stripWidth, count());
}

bool PaneTabStrip::showsEdgeFades() const {
    return m_fadeMask && m_fadeMask->isEnabled();
}

int PaneTabStrip::count() const {
    return int(m_model.workspace().paneTabs().size());
}

std::vector<PaneTabCell*> PaneTabStrip::cells() const {
    std::vector<PaneTabCell*> ordered;
    for (const Uuid& id : m_order)
        ordered.push_back(m_cells.at(id));
    return ordered;
}

PaneTabCell* PaneTabStrip::cell(const Uuid& paneTab) const {
    const auto it = m_cells.find(paneTab);
    return it == m_cells.end() ? nullptr : it->second;
}

void PaneTabStrip::finishAnimations() {
    for (PaneTabCell* cell : cells())
        cell->finishAnimations();
    if (m_scrollAnimating) {
        m_scroll.snapTo(m_scroll.target());
        m_row->horizontalScrollBar()->setValue(int(std::lround(m_scroll.target())));
        m_scrollAnimating = false;
    }
    if (m_fadeAnimation->state() == QAbstractAnimation::Running)
        m_fadeAnimation->setCurrentTime(m_fadeAnimation->duration());
}

void PaneTabStrip::refresh() {
    const WorkspaceTab& workspace = m_model.workspace();
    const auto& paneTabs = workspace.paneTabs();
    const auto active = workspace.activePaneTab();
    const Theme& theme = m_model.app().theme();
    const Color aura = m_model.auraColor();
    const QString closeToolTip = m_model.closeToolTip();
    const double width = tabWidth();

    std::map<Uuid, PaneTabCell*> kept;
    m_order.clear();
    for (std::size_t i = 0; i < paneTabs.size(); ++i) {
        const WorkspaceTab::PaneTab& paneTab = paneTabs[i];
        PaneTabCell::Content content{paneTab, int(i), active && active->id == paneTab.id, i + 1 < paneTabs.size(),
                                     width, theme, aura, QString::fromStdString(m_model.title(paneTab)),
                                     m_model.kindIcon(paneTab), m_model.needsAttention(paneTab), closeToolTip};
        PaneTabCell* cell = nullptr;
        if (auto it = m_cells.find(paneTab.id); it != m_cells.end()) {
            cell = it->second;
            m_cells.erase(it);
            cell->setContent(std::move(content));
        } else {
            cell = new PaneTabCell(*this, std::move(content), m_content);
            cell->show();
        }
        kept.emplace(paneTab.id, cell);
        m_order.push_back(paneTab.id);
    }
    // A cell whose pane tab closed may be the one whose menu or click is running right now.
    for (auto& [id, gone] : m_cells) {
        gone->hide();
        gone->deleteLater();
    }
    m_cells = std::move(kept);

    if (!(m_buttonTheme == theme)) {
        m_buttonTheme = theme;
        static_cast<IconButtonBody*>(m_newTab)->setStyle(IconButtonStyle{theme, PaneTabStripGeometry::newTabButtonSize});
    }
    layoutRow();
    layoutCells(m_gesture.reorder().has_value() || m_settlingDrop);

    const std::optional<Uuid> activeId = active ? std::optional<Uuid>(active->id) : std::nullopt;
    if (activeId != m_activeId) {
        m_activeId = activeId;
        if (m_appeared && activeId && !m_gesture.reorder())
            scrollToCentre(*activeId);
    }
}

void PaneTabStrip::layoutRow() {
    const int n = count();
    const double width = tabWidth();
    const int rowWidth = int(std::lround(PaneTabStripGeometry::rowWidth(m_stripWidth, n)));
    const int height = int(PaneTabStripGeometry::height);
    m_row->setGeometry(0, 0, rowWidth, height);
    m_content->resize(int(std::lround(width * n)), height);
    m_guard->setGeometry(0, 0, rowWidth, height);
    const QSize button = m_newTab->sizeHint();
    m_newTab->setGeometry(rowWidth + int(PaneTabStripGeometry::spacing), (height - button.height()) / 2,
                          button.width(), button.height());
    updateFades();
}

void PaneTabStrip::layoutCells(bool animated) {
    const double width = tabWidth();
    const auto& reorder = m_gesture.reorder();
    for (std::size_t i = 0; i < m_order.size(); ++i) {
        PaneTabCell* cell = m_cells.at(m_order[i]);
        const bool dragged = reorder && reorder->id == m_order[i];
        const double offset = reorder ? reorder->offset(int(i)) : 0;
        cell->setDragged(dragged);
        // The dragged cell tracks the pointer exactly; the others spring aside a step at a time.
        cell->moveToX(double(i) * width + offset, animated && !dragged);
    }
}

void PaneTabStrip::updateFades() {
    const QScrollBar* bar = m_row->horizontalScrollBar();
    const PaneTabEdgeFades next =
        PaneTabEdgeFades::compute(bar->value(), m_row->viewport()->width(), m_content->width());
    if (next == m_fades)
        return;
    m_fades = next;
    m_fadeFrom = {m_fadeStartAmount, m_fadeEndAmount};
    m_fadeAnimation->stop();
    m_fadeAnimation->start();
}

void PaneTabStrip::applyFadeMask() {
    const bool dragging = m_gesture.reorder().has_value();
    const bool shows = !dragging && (m_fadeStartAmount > 0.001 || m_fadeEndAmount > 0.001);
    if (!shows) {
        if (m_fadeMask)
            m_fadeMask->setEnabled(false);
        return;
    }
    if (!m_fadeMask) {
        m_fadeMask = new QGraphicsOpacityEffect(m_row->viewport());
        m_row->viewport()->setGraphicsEffect(m_fadeMask);
    }
    const double w = std::max(1, m_row->viewport()->width());
    const double edge = std::min(PaneTabStripGeometry::fadeWidth / w, 0.5);
    QLinearGradient mask(0, 0, w, 0);
    mask.setColorAt(0, QColor(0, 0, 0, int(std::lround(255 * (1 - m_fadeStartAmount)))));
    mask.setColorAt(edge, Qt::black);
    mask.setColorAt(1 - edge, Qt::black);
    mask.setColorAt(1, QColor(0, 0, 0, int(std::lround(255 * (1 - m_fadeEndAmount)))));
    m_fadeMask->setOpacity(1);
    m_fadeMask->setOpacityMask(mask);
    m_fadeMask->setEnabled(true);
}

void PaneTabStrip::scrollToCentre(const Uuid& paneTab) {
    const auto it = std::find(m_order.begin(), m_order.end(), paneTab);
    if (it == m_order.end())
        return;
    QScrollBar* bar = m_row->horizontalScrollBar();
    const double width = tabWidth();
    const double centre = (double(it - m_order.begin()) + 0.5) * width;
    const double target = std::clamp(centre - m_row->viewport()->width() / 2.0, 0.0, double(bar->maximum()));
    if (std::lround(target) == bar->value())
        return;
    m_scroll.snapTo(bar->value());
    m_scrollAnimating = true;
    m_scroll.setTarget(target);
}

QPointF PaneTabStrip::rowPoint(const PaneTabCell& cell, QPointF cellPoint) const {
    return QPointF(cell.mapTo(m_row->viewport(), QPoint(0, 0))) + cellPoint;
}

void PaneTabStrip::cellPressed(PaneTabCell& cell, QPointF cellPoint) {
    const auto it = std::find(m_order.begin(), m_order.end(), cell.paneTabId());
    if (it == m_order.end())
        return;
    m_gesture.press(cell.paneTabId(), int(it - m_order.begin()), rowPoint(cell, cellPoint));
}

void PaneTabStrip::cellMoved(PaneTabCell& cell, QPointF cellPoint) {
    const bool wasDragging = m_gesture.reorder().has_value();
    if (!m_gesture.move(rowPoint(cell, cellPoint), tabWidth(), count()))
        return;
    if (!wasDragging) {
        // A drag holds the row still and shows it whole.
        m_scrollAnimating = false;
        applyFadeMask();
    }
    layoutCells(true);
}

bool PaneTabStrip::cellReleased(PaneTabCell& cell, QPointF cellPoint) {
    if (!m_gesture.isPressed())
        return false;
    const std::optional<PaneTabReorder> finished = m_gesture.release(rowPoint(cell, cellPoint), tabWidth(), count());
    if (!finished)
        return true;
    applyFadeMask();
    // Either the model moves the tab (and its refresh springs the dropped cell into its new slot)
    // or the dragged cell springs back to its own.
    m_settlingDrop = true;
    if (!m_model.drop(*finished))
        layoutCells(true);
    m_settlingDrop = false;
    return false;
}

void PaneTabStrip::cancelDrag() {
    if (!m_gesture.isPressed())
        return;
    const bool dragging = m_gesture.reorder().has_value();
    m_gesture.cancel();
    if (!dragging)
        return;
    applyFadeMask();
    layoutCells(true);
}

void PaneTabStrip::showContextMenu(PaneTabCell& cell, QPoint globalPos) {
    if (m_menu)
        m_menu->close();
    const Uuid id = cell.paneTabId();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("New Tab"), this, [this] { m_model.openTerminalTab(); });
    menu->addSeparator();
    QPointer<PaneTabCell> target(&cell);
    menu->addAction(QStringLiteral("Rename Tab"), this, [target] {
        if (target)
            target->beginRename();
    });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Close Tab"), this, [this, id] { m_model.close(id); });
    QAction* closeOthers =
        menu->addAction(QStringLiteral("Close Other Tabs"), this, [this, id] { m_model.closeOthers(id); });
    closeOthers->setEnabled(m_model.canCloseOthers());
    m_menu = menu;
    menu->popup(globalPos);
}

void PaneTabStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_stripWidth = event->size().width();
    const double width = tabWidth();
    for (PaneTabCell* cell : cells()) {
        auto content = cell->content();
        content.width = width;
        cell->setContent(std::move(content));
    }
    layoutRow();
    layoutCells(false);
}

bool PaneTabStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_row->viewport()) {
        if (event->type() == QEvent::Wheel) {
            // A mouse wheel turns the row sideways, the only way it scrolls.
            auto* wheel = static_cast<QWheelEvent*>(event);
            const QPoint delta = wheel->angleDelta();
            const int steps = delta.x() != 0 ? delta.x() : delta.y();
            if (!m_gesture.reorder()) {
                m_scrollAnimating = false;
                QScrollBar* bar = m_row->horizontalScrollBar();
                bar->setValue(bar->value() - steps * int(tabWidth()) / 240);
            }
            return true;
        }
        if (event->type() == QEvent::Resize)
            updateFades();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvra

#include "moc_PaneTabStrip.cpp"
