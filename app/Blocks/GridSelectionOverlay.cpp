#include "Blocks/GridSelectionOverlay.h"

#include "Blocks/LinkModifier.h"
#include "Terminal/GridSelectionSpans.h"
#include "Blocks/ModalKeyCapture.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cmath>

namespace kelvra {

namespace {

constexpr int autoscrollIntervalMs = 1000 / 30;
constexpr int watchdogIntervalMs = 100;
constexpr std::int64_t maxAutoscrollRows = 12;
constexpr std::int64_t maxWheelRows = 120;

Qt::KeyboardModifiers controlOnly(Qt::KeyboardModifiers modifiers) { return modifiers & Qt::ControlModifier; }

// Timers may be stopped from their own tick: let the event loop delete them.
void discardTimer(QTimer*& timer) {
    if (!timer)
        return;
    timer->stop();
    timer->deleteLater();
    timer = nullptr;
}

} // namespace

GridSelectionOverlay::GridSelectionOverlay(const Configuration& configuration, QWidget* parent)
    : QWidget(parent), m_modifierWatcher(new LinkModifierWatcher(this)) {
    isPrimaryButtonDown = [] { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); };
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::IBeamCursor);
    apply(configuration);
}

GridSelectionOverlay::~GridSelectionOverlay() {
    stopSelectionTracking();
    stopReportedGestureWatchdog();
}

void GridSelectionOverlay::apply(const Configuration& configuration) {
    m_config = configuration;
    if (!m_config.viewportTop)
        m_config.viewportTop = [] { return std::int64_t(0); };
    if (!m_config.reportsMouseButtons)
        m_config.reportsMouseButtons = [] { return false; };
    m_paneActivation = PaneActivationKey.read(this);
}

GridPoint GridSelectionOverlay::cellAt(const QPointF& point) const {
    const double cellWidth = std::max(m_config.cellSize.width(), 1.0);
    const double cellHeight = std::max(m_config.cellSize.height(), 1.0);
    const auto row = std::int64_t(std::trunc(point.y() / cellHeight));
    const auto col = std::int64_t(std::trunc((point.x() - m_config.horizontalInset) / cellWidth));
    return {std::clamp<std::int64_t>(row, 0, std::max<std::int64_t>(m_config.rows - 1, 0)),
            std::clamp<std::int64_t>(col, 0, std::max<std::int64_t>(m_config.columns - 1, 0))};
}

void GridSelectionOverlay::setSelection(std::optional<GridSelection> selection) {
    m_selection = std::move(selection);
    if (m_config.onSelectionChanged)
        m_config.onSelectionChanged(m_selection);
}

std::optional<GridLink> GridSelectionOverlay::linkAt(const GridPoint& cell) const {
    if (!m_config.lineText)
        return std::nullopt;
    return GridLinkDetector::link(cell, m_config.rows, m_config.columns, m_config.lineText);
}

// --- Pressing -------------------------------------------------------------------------------

void GridSelectionOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    press(event, m_clicks.next(*event, cellAt(event->position()) == m_lastPressCell));
}

void GridSelectionOverlay::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    press(event, m_clicks.next(*event, true));
}

void GridSelectionOverlay::press(QMouseEvent* event, int clickCount) {
    stopSelectionTracking();
    endReportedGesture(std::nullopt, true);
    m_scrollPixelRemainder = 0;

    const GridPoint cell = cellAt(event->position());
    m_lastPressCell = cell;
    const Qt::KeyboardModifiers modifiers = event->modifiers();

    if (linkModifierHeld(modifiers) && m_config.lineText) {
        if (std::optional<GridLink> link = linkAt(cell)) {
            m_pressedLink = std::move(link);
            event->accept();
            return;
        }
    }
    m_pressedLink.reset();

    const bool selects = modifiers.testFlag(Qt::ShiftModifier) || modifiers.testFlag(Qt::AltModifier)
        || !m_config.reportsMouseButtons() || !m_config.onMouseReport;
    if (selects) {
        m_anchor = GridPoint{cell.row + m_config.viewportTop(), cell.col};
        if (clickCount == 1) {
            m_selection.reset();
        } else if (clickCount == 2) {
            const std::string text = m_config.lineText ? m_config.lineText(cell.row) : std::string();
            const std::optional<GridColumnRange> span = GridSelectionText::wordSpan(text, cell.col);
            if (!span) {
                event->accept();
                return;
            }
            m_selection = GridSelection{{m_anchor->row, span->lower}, {m_anchor->row, span->upper}};
        } else {
            m_selection = GridSelection{{m_anchor->row, 0}, {m_anchor->row, m_config.columns - 1}};
        }
        if (m_config.onSelectionChanged)
            m_config.onSelectionChanged(m_selection);
        event->accept();
        return;
    }

    setSelection(std::nullopt);
    const Qt::KeyboardModifiers reportedModifiers = controlOnly(modifiers);
    m_reported = Reported{cell, reportedModifiers};
    m_config.onMouseReport(MouseAction::press, cell, reportedModifiers);
    startReportedGestureWatchdog();
    event->accept();
}

// --- Reported gestures ----------------------------------------------------------------------

void GridSelectionOverlay::startReportedGestureWatchdog() {
    stopReportedGestureWatchdog();
    m_watchdogIdleTicks = 0;
    m_reportedWatchdog = new QTimer(this);
    m_reportedWatchdog->setInterval(watchdogIntervalMs);
    connect(m_reportedWatchdog, &QTimer::timeout, this, [this] {
        if (!m_reported)
            return;
        if (isPrimaryButtonDown()) {
            m_watchdogIdleTicks = 0;
            return;
        }
        // Two ticks in a row without the button: the release never reached this view.
        if (++m_watchdogIdleTicks > 1)
            endReportedGesture(std::nullopt, true);
    });
    m_reportedWatchdog->start();
}

void GridSelectionOverlay::stopReportedGestureWatchdog() { discardTimer(m_reportedWatchdog); }

void GridSelectionOverlay::endReportedGesture(std::optional<GridPoint> at, bool reclaimKeyboard) {
    if (!m_reported)
        return;
    const Reported reported = *m_reported;
    m_reported.reset();
    stopReportedGestureWatchdog();
    if (m_config.onMouseReport)
        m_config.onMouseReport(MouseAction::release, at.value_or(reported.cell), reported.modifiers);
    if (reclaimKeyboard && m_config.onPlainClick)
        m_config.onPlainClick();
}

// --- Dragging and selecting -----------------------------------------------------------------

void GridSelectionOverlay::stopSelectionTracking() {
    discardTimer(m_autoscrollTimer);
    m_releasedTicks = 0;
    m_dragLocation.reset();
    m_anchor.reset();
    m_pressedLink.reset();
}

void GridSelectionOverlay::extendSelection(const QPointF& point) {
    if (!m_anchor)
        return;
    const GridPoint cell = cellAt(point);
    const GridPoint head{cell.row + m_config.viewportTop(), cell.col};
    if (m_selection) {
        setSelection(GridSelection{m_selection->anchor, head});
        return;
    }
    if (head == *m_anchor)
        return; // a press without movement selects nothing
    setSelection(GridSelection{*m_anchor, head});
}

std::int64_t GridSelectionOverlay::autoscrollRows(double y) const {
    const double cellHeight = std::max(m_config.cellSize.height(), 1.0);
    const double h = std::min(m_config.cellSize.height() * double(m_config.rows), double(height()));
    const double zone = std::min(h / 4, 4.0);
    if (h <= 0 || zone <= 0)
        return 0;
    if (y < zone)
        return -std::min(std::int64_t(std::floor((zone - y) / cellHeight)) + 1, maxAutoscrollRows);
    if (y > h - zone)
        return std::min(std::int64_t(std::floor((y - (h - zone)) / cellHeight)) + 1, maxAutoscrollRows);
    return 0;
}

void GridSelectionOverlay::updateAutoscroll() {
    const bool active = m_dragLocation && m_selection && m_config.onSelectionScroll;
    if (!active || autoscrollRows(m_dragLocation->y()) == 0) {
        discardTimer(m_autoscrollTimer);
        return;
    }
    if (m_autoscrollTimer)
        return;
    m_autoscrollTimer = new QTimer(this);
    m_autoscrollTimer->setTimerType(Qt::PreciseTimer);
    m_autoscrollTimer->setInterval(autoscrollIntervalMs);
    connect(m_autoscrollTimer, &QTimer::timeout, this, &GridSelectionOverlay::autoscrollTick);
    m_autoscrollTimer->start();
}

void GridSelectionOverlay::autoscrollTick() {
    if (!m_anchor || !m_dragLocation) {
        stopSelectionTracking();
        return;
    }
    if (isPrimaryButtonDown()) {
        m_releasedTicks = 0;
        if (ModalKeyCapture::isActive())
            return;
        const std::int64_t rows = m_selection && m_config.onSelectionScroll ? autoscrollRows(m_dragLocation->y()) : 0;
        if (rows == 0) {
            updateAutoscroll();
            return;
        }
        m_config.onSelectionScroll(rows);
        extendSelection(*m_dragLocation);
        return;
    }
    if (++m_releasedTicks > 1)
        finishSelection(std::nullopt);
}

void GridSelectionOverlay::finishSelection(std::optional<QPointF> point) {
    if (!m_anchor)
        return;
    if (point && m_dragLocation)
        extendSelection(*point);
    stopSelectionTracking();
    if (!m_selection) {
        if (m_config.onPlainClick)
            m_config.onPlainClick();
    } else if (m_config.onSelectionEnded) {
        m_config.onSelectionEnded(*m_selection);
    }
}

void GridSelectionOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons().testFlag(Qt::LeftButton) && (m_reported || m_anchor || m_pressedLink)) {
        if (m_reported) {
            const GridPoint cell = cellAt(event->position());
            if (cell != m_reported->cell) {
                m_reported->cell = cell;
                if (m_config.onMouseReport)
                    m_config.onMouseReport(MouseAction::drag, cell, m_reported->modifiers);
            }
        } else if (m_anchor) {
            m_dragLocation = event->position();
            extendSelection(event->position());
            updateAutoscroll();
        }
        event->accept();
        return;
    }

    // Moving without a gesture of ours.
    refreshHoveredLink(event->modifiers(), event->position());
    if (m_reported) {
        if (!isPrimaryButtonDown())
            endReportedGesture(std::nullopt, true);
        if (m_reported)
            return;
    }
    if (m_config.onMouseReport && m_config.reportsMouseButtons() && !ModalKeyCapture::isActive()) {
        const GridPoint cell = cellAt(event->position());
        if (!m_lastHoverCell || *m_lastHoverCell != cell) {
            m_lastHoverCell = cell;
            m_config.onMouseReport(MouseAction::motion, cell, controlOnly(event->modifiers()));
        }
    }
}

void GridSelectionOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (m_reported) {
        endReportedGesture(cellAt(event->position()), true);
    } else if (!m_pressedLink) {
        finishSelection(event->position());
    } else {
        const GridLink link = *m_pressedLink;
        m_pressedLink.reset();
        if (link.covers(cellAt(event->position()))) {
            setHoveredLink(std::nullopt);
            setCursor(Qt::ArrowCursor);
            if (m_config.onOpenLink)
                m_config.onOpenLink(link.url, event->modifiers());
        }
        stopSelectionTracking();
    }
    event->accept();
}

// --- Wheel ----------------------------------------------------------------------------------

void GridSelectionOverlay::wheelEvent(QWheelEvent* event) {
    if (m_anchor && !isPrimaryButtonDown())
        finishSelection(std::nullopt);
    if (m_reported && !isPrimaryButtonDown())
        endReportedGesture(std::nullopt, true);
    if (!m_config.onScroll && !m_anchor) {
        event->ignore(); // the enclosing view scrolls
        return;
    }
    const double cellHeight = std::max(m_config.cellSize.height(), 1.0);
    double delta = 0;
    if (!event->pixelDelta().isNull())
        delta = event->pixelDelta().y();
    else
        delta = event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines() * cellHeight;
    m_scrollPixelRemainder += delta;
    const auto n = std::int64_t(std::trunc(m_scrollPixelRemainder / cellHeight));
    event->accept();
    if (n == 0)
        return;
    m_scrollPixelRemainder -= double(n) * cellHeight;
    const std::int64_t rows = std::clamp<std::int64_t>(-n, -maxWheelRows, maxWheelRows);
    if (!m_anchor) {
        m_config.onScroll(rows, cellAt(event->position()));
        return;
    }
    m_dragLocation = event->position();
    if (m_config.onSelectionScroll)
        m_config.onSelectionScroll(rows);
    extendSelection(event->position());
    updateAutoscroll();
}

// --- Links ----------------------------------------------------------------------------------

void GridSelectionOverlay::refreshHoveredLink(Qt::KeyboardModifiers modifiers, std::optional<QPointF> at) {
    std::optional<GridLink> link;
    const QPointF pointer = at.value_or(QPointF(mapFromGlobal(QCursor::pos())));
    if (!m_anchor && !ModalKeyCapture::isActive() && linkModifierHeld(modifiers) && isVisible()
        && QRectF(rect()).contains(pointer))
        link = linkAt(cellAt(pointer));
    setHoveredLink(link);
}

void GridSelectionOverlay::setHoveredLink(const std::optional<GridLink>& link) {
    if (link == m_hoveredLink)
        return;
    m_hoveredLink = link;
    if (!ModalKeyCapture::isActive())
        setCursor(m_hoveredLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
    if (m_config.onHoveredLinkChanged)
        m_config.onHoveredLinkChanged(m_hoveredLink);
}

void GridSelectionOverlay::enterEvent(QEnterEvent* event) {
    const QPointer<GridSelectionOverlay> self(this);
    m_modifierWatcher->start([self](Qt::KeyboardModifiers modifiers) {
        if (self)
            self->refreshHoveredLink(modifiers);
    });
    refreshHoveredLink(event->modifiers(), event->position());
    QWidget::enterEvent(event);
}

void GridSelectionOverlay::leaveEvent(QEvent* event) {
    m_lastHoverCell.reset();
    m_modifierWatcher->stop();
    setHoveredLink(std::nullopt);
    QWidget::leaveEvent(event);
}

void GridSelectionOverlay::hideEvent(QHideEvent* event) {
    stopSelectionTracking();
    endReportedGesture(std::nullopt, false);
    m_modifierWatcher->stop();
    setHoveredLink(std::nullopt);
    QWidget::hideEvent(event);
}

} // namespace kelvra

#include "moc_GridSelectionOverlay.cpp"
