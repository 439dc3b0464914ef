#include "Blocks/CopyOnSelectTextView.h"

#include "Blocks/LinkModifier.h"
#include "Blocks/ModalKeyCapture.h"
#include "Terminal/Grapheme.h"
#include "Terminal/TerminalLinkDetector.h"

#include <QtCore/QPointer>
#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QCursor>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cmath>
#include <string>

namespace kelvra {

namespace {

constexpr int dragTickMs = 1000 / 30;
constexpr double movedDistance = 3;
constexpr double maxAutoscrollLines = 12;

// The UTF-16 offset at which each grapheme cluster of a line starts, counted the way the link
// detector counts character positions, plus the line's length at the end.
std::vector<qsizetype> clusterOffsets(const std::string& utf8) {
    std::vector<qsizetype> offsets;
    qsizetype units = 0;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        offsets.push_back(units);
        const std::size_t end = Grapheme::clusterEnd(utf8, pos);
        while (pos < end) {
            std::size_t length = 1;
            units += Grapheme::decode(utf8, pos, length) >= 0x10000 ? 2 : 1;
            pos += length;
        }
    }
    offsets.push_back(units);
    return offsets;
}

} // namespace

CopyOnSelectTextView::CopyOnSelectTextView(QWidget* parent)
    : QWidget(parent),
      m_selectionColor(QColor(0, 122, 255, 89)),
      m_linkUnderlineColor(QColor(0, 122, 255)),
      m_modifierWatcher(new LinkModifierWatcher(this)) {
    isPrimaryButtonDown = [] { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); };
    onCopy = [](const QString& text) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(text, QClipboard::Clipboard);
        if (clipboard->supportsSelection())
            clipboard->setText(text, QClipboard::Selection);
    };
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(13);
    m_lines.setFont(font);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

CopyOnSelectTextView::~CopyOnSelectTextView() {
    if (m_dragTimer)
        m_dragTimer->stop();
    disconnect(m_clipObserver);
}

// --- Content --------------------------------------------------------------------------------

void CopyOnSelectTextView::setLines(std::vector<Line> lines) {
    setHoveredLink(std::nullopt);
    m_lines.setLines(std::move(lines));
    contentChanged();
}

void CopyOnSelectTextView::setLines(std::vector<LazyLineLayout::DeferredLine> lines, LazyLineLayout::MakeLine make) {
    setHoveredLink(std::nullopt);
    m_lines.setLines(std::move(lines), std::move(make));
    contentChanged();
}

void CopyOnSelectTextView::spliceLines(int dropFront, int keep, std::vector<Line> appended) {
    setHoveredLink(std::nullopt);
    m_lines.splice(dropFront, keep, std::move(appended));
    contentChanged();
}

void CopyOnSelectTextView::contentChanged() {
    m_text.reset();
    m_selection = {};
    updateGeometry();
    update();
}

const QString& CopyOnSelectTextView::text() const {
    if (!m_text)
        m_text = m_lines.joinedText();
    return *m_text;
}

void CopyOnSelectTextView::setTextFont(const QFont& font) {
    if (font == m_lines.font())
        return;
    m_lines.setFont(font);
    updateGeometry();
    update();
}

double CopyOnSelectTextView::heightAtWidth(int width) const {
    m_lines.setWidth(width);
    return m_lines.height();
}

void CopyOnSelectTextView::prepareVisibleLines() const {
    const QRectF visible = visibleRect();
    if (visible.isEmpty() || !isVisible())
        return;
    layOutAtWidth();
    m_lines.prepare(visible);
}

void CopyOnSelectTextView::setSelectedRange(Range range) {
    const qsizetype length = textLength();
    range.location = std::clamp<qsizetype>(range.location, 0, length);
    range.length = std::clamp<qsizetype>(range.length, 0, length - range.location);
    if (range == m_selection)
        return;
    m_selection = range;
    update();
}

void CopyOnSelectTextView::setFindHighlights(std::vector<Highlight> highlights) {
    m_findHighlights = std::move(highlights);
    update();
}

void CopyOnSelectTextView::setSelectionColor(const QColor& color) {
    if (color != m_selectionColor) {
        m_selectionColor = color;
        update();
    }
}

void CopyOnSelectTextView::setLinkUnderlineColor(const QColor& color) {
    if (color != m_linkUnderlineColor) {
        m_linkUnderlineColor = color;
        update();
    }
}

double CopyOnSelectTextView::lineHeight() const { return m_lines.rowHeight(); }

// --- Painting -------------------------------------------------------------------------------

void CopyOnSelectTextView::layOutAtWidth() const {
    // Measuring at another width (a layout's height-for-width question) moves the lines.
    if (width() > 0)
        m_lines.setWidth(width());
}

void CopyOnSelectTextView::paintEvent(QPaintEvent* event) {
    layOutAtWidth();
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.setPen(palette().color(QPalette::Text));
    std::vector<LazyLineLayout::Overlay> overlays;
    const auto add = [&](const Range& range, const QTextCharFormat& format, bool marksLineEnds) {
        if (range.length > 0)
            overlays.push_back({range.location, range.length, format, marksLineEnds});
    };
    for (const Highlight& highlight : m_findHighlights) {
        QTextCharFormat format;
        format.setBackground(highlight.color);
        add(highlight.range, format, false);
    }
    if (m_hoveredLink) {
        QTextCharFormat format;
        format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        format.setUnderlineColor(m_linkUnderlineColor);
        add(m_hoveredLink->range, format, false);
    }
    QTextCharFormat selected;
    selected.setBackground(m_selectionColor);
    add(m_selection, selected, true);
    m_lines.draw(painter, event->rect(), overlays);
}

void CopyOnSelectTextView::setOpacity(double opacity) {
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

void CopyOnSelectTextView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutAtWidth();
}

// --- Positions ------------------------------------------------------------------------------

qsizetype CopyOnSelectTextView::positionAt(const QPointF& point) const {
    layOutAtWidth();
    return std::clamp<qsizetype>(m_lines.positionAt(point), 0, textLength());
}

CopyOnSelectTextView::Range CopyOnSelectTextView::expanded(qsizetype position, Granularity granularity) const {
    if (granularity == Granularity::character || textLength() == 0)
        return {position, 0};
    const int index = m_lines.lineContaining(position);
    const qsizetype start = m_lines.lineStart(index);
    const QString& line = m_lines.lineText(index);
    if (granularity == Granularity::paragraph) {
        // The line with its line feed; the last line has none.
        const qsizetype end = std::min<qsizetype>(start + line.size() + 1, textLength());
        return {start, end - start};
    }
    if (line.isEmpty())
        return {position, 0};
    const auto inLine = std::min<qsizetype>(position - start, line.size() - 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, line);
    finder.setPosition(inLine);
    const qsizetype wordStart = finder.isAtBoundary() ? inLine : finder.toPreviousBoundary();
    finder.setPosition(inLine);
    qsizetype wordEnd = finder.toNextBoundary();
    if (wordEnd < 0)
        wordEnd = line.size();
    return {start + std::max<qsizetype>(wordStart, 0), wordEnd - std::max<qsizetype>(wordStart, 0)};
}

std::optional<CopyOnSelectTextView::Link> CopyOnSelectTextView::linkAt(const QPointF& point) const {
    if (textLength() == 0)
        return std::nullopt;
    layOutAtWidth();
    const int index = m_lines.lineAt(point.y());
    if (index < 0 || point.y() < 0 || point.y() >= m_lines.height())
        return std::nullopt;
    const QTextLayout& layout = m_lines.layout(index);
    const QString& text = m_lines.lineText(index);
    const QPointF local = point - layout.position();
    std::optional<qsizetype> character;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (local.y() < line.y() || local.y() >= line.y() + m_lines.rowHeight())
            continue;
        if (local.x() < line.x() || local.x() >= line.x() + line.naturalTextWidth())
            return std::nullopt; // beside the text
        character = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
        break;
    }
    if (!character || *character >= text.size())
        return std::nullopt;

    const std::string utf8 = text.toStdString();
    const std::vector<qsizetype> offsets = clusterOffsets(utf8);
    const auto column = std::upper_bound(offsets.begin(), offsets.end() - 1, *character) - offsets.begin() - 1;
    const std::optional<TerminalLinkMatch> match = TerminalLinkDetector::link(utf8, column);
    if (!match)
        return std::nullopt;
    const qsizetype begin = offsets[std::size_t(match->begin)];
    const qsizetype end = offsets[std::size_t(match->end)];
    const qsizetype start = m_lines.lineStart(index);
    return Link{{start + begin, end - begin}, match->url};
}

QAbstractScrollArea* CopyOnSelectTextView::enclosingScrollArea() const {
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(ancestor);
        if (area && area->viewport()->isAncestorOf(this))
            return area;
    }
    return nullptr;
}

QRectF CopyOnSelectTextView::visibleRect() const {
    const QRectF bounds = rect();
    const QAbstractScrollArea* area = enclosingScrollArea();
    if (!area)
        return bounds;
    const QWidget* viewport = area->viewport();
    return bounds.intersected(QRectF(mapFrom(viewport, QPoint(0, 0)), viewport->size()));
}

bool CopyOnSelectTextView::pointerInsideVisibleRect() const {
    return visibleRect().contains(mapFromGlobal(QCursor::pos()));
}

// --- The selection gesture ------------------------------------------------------------------

void CopyOnSelectTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore(); // the block's own menu and clicks
        return;
    }
    press(event);
}

void CopyOnSelectTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    press(event);
}

void CopyOnSelectTextView::press(QMouseEvent* event) {
    event->accept();
    const QPointF at = event->position();
    const bool samePlace = (at - m_lastPressPoint).manhattanLength() <= movedDistance;
    m_lastPressPoint = at;
    const int clicks = m_clicks.next(*event, samePlace);

    if (linkModifierHeld(event->modifiers())) {
        if (const std::optional<Link> link = linkAt(at)) {
            setHoveredLink(std::nullopt);
            setCursor(Qt::ArrowCursor);
            onOpenLink(link->url, event->modifiers());
            onInteractionEnded();
            return;
        }
    }
    if (m_drag)
        stopSelectionGesture(false);
    setFocus(Qt::MouseFocusReason);

    const Granularity granularity = clicks >= 3 ? Granularity::paragraph
        : clicks == 2                            ? Granularity::word
                                                 : Granularity::character;
    const Range proposed = expanded(positionAt(at), granularity);
    Range anchor = proposed;
    if (event->modifiers().testFlag(Qt::ShiftModifier) && m_selection.length > 0) {
        const qsizetype middle = m_selection.location + m_selection.length / 2;
        anchor = proposed.location < middle ? Range{m_selection.end(), 0} : Range{m_selection.location, 0};
    }
    const QPointF inWindow = mapTo(window(), at);
    m_drag = SelectionDrag{anchor, granularity, inWindow, inWindow, false, 0};
    selectSpan(proposed);
    onSelectionTrackingChanged(true);

    m_dragTimer = new QTimer(this);
    m_dragTimer->setTimerType(Qt::PreciseTimer);
    m_dragTimer->setInterval(dragTickMs);
    connect(m_dragTimer, &QTimer::timeout, this, &CopyOnSelectTextView::dragTick);
    m_dragTimer->start();
    if (QAbstractScrollArea* area = enclosingScrollArea())
        m_clipObserver = connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                                 &CopyOnSelectTextView::extendSelection);
}

void CopyOnSelectTextView::selectSpan(const Range& proposed) {
    const qsizetype start = std::min(proposed.location, m_drag->anchor.location);
    const qsizetype end = std::max(m_drag->anchor.end(), proposed.end());
    setSelectedRange({start, end - start});
}

void CopyOnSelectTextView::extendSelection() {
    if (!m_drag)
        return;
    QPointF point = mapFrom(window(), m_drag->pointer);
    const QRectF visible = visibleRect();
    if (!visible.isEmpty())
        point.setY(std::clamp(point.y(), visible.top(), visible.bottom() - 1));
    selectSpan(expanded(positionAt(point), m_drag->granularity));
}

void CopyOnSelectTextView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_drag) {
        if (ModalKeyCapture::isActive())
            return;
        refreshHoveredLink(event->modifiers(), event->position());
        return;
    }
    m_drag->pointer = mapTo(window(), event->position());
    if (!m_drag->moved)
        m_drag->moved = (m_drag->pointer - m_drag->origin).manhattanLength() > movedDistance;
    setCursor(Qt::IBeamCursor);
    extendSelection();
}

void CopyOnSelectTextView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_drag || event->button() != Qt::LeftButton)
        return;
    m_drag->pointer = mapTo(window(), event->position());
    finishGesture();
}

void CopyOnSelectTextView::finishGesture() {
    extendSelection();
    stopSelectionGesture(false);
    copySelectionToClipboard();
    onInteractionEnded();
}

void CopyOnSelectTextView::dragTick() {
    if (!m_drag)
        return;
    if (isPrimaryButtonDown()) {
        m_drag->releasedTicks = 0;
        if (!ModalKeyCapture::isActive())
            autoscrollStep();
        return;
    }
    // Two ticks in a row without the button: the release never reached this view.
    if (++m_drag->releasedTicks >= 2)
        finishGesture();
}

void CopyOnSelectTextView::autoscrollStep() {
    QAbstractScrollArea* area = m_drag && m_drag->moved ? enclosingScrollArea() : nullptr;
    if (!area)
        return;
    const QWidget* viewport = area->viewport();
    const QRectF visible(mapFrom(viewport, QPoint(0, 0)), viewport->size());
    if (visible.height() <= 0)
        return;
    const double y = mapFrom(window(), m_drag->pointer).y();
    const double lh = lineHeight();
    const double maxStep = maxAutoscrollLines * lh;
    const double edge = std::min(0.25 * visible.height(), 4.0);
    double delta = 0;
    if (y < visible.top() + edge && visible.top() > 0)
        delta = -std::min(std::max(lh, edge + visible.top() - y), maxStep);
    else if (y > visible.bottom() - edge && visible.bottom() < height())
        delta = std::min(std::max(lh, y - (visible.bottom() - edge)), maxStep);
    if (delta == 0)
        return;
    QScrollBar* bar = area->verticalScrollBar();
    const int before = bar->value();
    bar->setValue(before + int(std::lround(delta)));
    if (bar->value() != before)
        extendSelection();
}

void CopyOnSelectTextView::stopSelectionGesture(bool notifyLater) {
    if (m_dragTimer) {
        // It may be stopped from its own tick: the event loop deletes it.
        m_dragTimer->stop();
        m_dragTimer->deleteLater();
        m_dragTimer = nullptr;
    }
    disconnect(m_clipObserver);
    m_clipObserver = {};
    m_drag.reset();
    if (!notifyLater) {
        onSelectionTrackingChanged(false);
        return;
    }
    QTimer::singleShot(0, this, [this] { onSelectionTrackingChanged(false); });
}

void CopyOnSelectTextView::cancelSelectionGesture() {
    if (!m_drag)
        return;
    stopSelectionGesture(true);
    QTimer::singleShot(0, this, [this] { onInteractionEnded(); });
}

void CopyOnSelectTextView::copySelectionToClipboard() {
    if (m_selection.length <= 0)
        return;
    onCopy(m_lines.textIn(m_selection.location, m_selection.length));
}

void CopyOnSelectTextView::contextMenuEvent(QContextMenuEvent* event) { event->ignore(); }

// --- Links under Ctrl -----------------------------------------------------------------------

void CopyOnSelectTextView::setHoveredLink(const std::optional<Link>& link) {
    if (link == m_hoveredLink)
        return;
    m_hoveredLink = link;
    update();
    if (m_hoveredLink)
        setCursor(Qt::PointingHandCursor);
    else if (!ModalKeyCapture::isActive() && pointerInsideVisibleRect())
        setCursor(Qt::IBeamCursor);
}

void CopyOnSelectTextView::refreshHoveredLink(Qt::KeyboardModifiers modifiers, std::optional<QPointF> at) {
    if (m_drag || ModalKeyCapture::isActive() || !linkModifierHeld(modifiers) || !isVisible()) {
        setHoveredLink(std::nullopt);
        return;
    }
    setHoveredLink(linkAt(at.value_or(QPointF(mapFromGlobal(QCursor::pos())))));
}

void CopyOnSelectTextView::enterEvent(QEnterEvent* event) {
    const QPointer<CopyOnSelectTextView> self(this);
    m_modifierWatcher->start([self](Qt::KeyboardModifiers modifiers) {
        if (self)
            self->refreshHoveredLink(modifiers);
    });
    refreshHoveredLink(event->modifiers(), event->position());
    QWidget::enterEvent(event);
}

void CopyOnSelectTextView::leaveEvent(QEvent* event) {
    m_modifierWatcher->stop();
    setHoveredLink(std::nullopt);
    QWidget::leaveEvent(event);
}

void CopyOnSelectTextView::hideEvent(QHideEvent* event) {
    cancelSelectionGesture();
    m_modifierWatcher->stop();
    setHoveredLink(std::nullopt);
    QWidget::hideEvent(event);
}

} // namespace kelvra

#include "moc_CopyOnSelectTextView.cpp"
