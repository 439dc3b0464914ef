#pragma once

#include <QtCore/QMetaObject>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtGui/QTextLayout>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "Blocks/ClickCounter.h"
#include "Blocks/LazyLineLayout.h"
#include "Panes/PaneActivation.h"
#include "Terminal/TerminalFindLogic.h"
#include "Terminal/TerminalLinkModifierWatcher.h"

class QAbstractScrollArea;
class QTimer;

namespace kelvra {

// The read-only text of a block's output, with a selection gesture of its own: the click count
// picks the granularity (character, word, line), Shift extends the selection, a 30 Hz timer
// scrolls the enclosing scroll area while the pointer is held past its top or bottom edge, and a
// lost mouse release is noticed from the button state. When a gesture ends, the selected text is
// copied at once. While Ctrl is held, the link under the pointer is underlined and a click on it
// opens it instead of selecting. Highlights (find matches, the hovered link, the selection) are
// painted over the text and never change its lines' formats. Lines are laid out only when they
// are painted or hit-tested, so a long text costs little until it is seen. It offers no context
// menu of its own: the block around it shows the block's. Created by SelectableOutputText, which
// fills it; main thread only.
class CopyOnSelectTextView : public QWidget, public PaneActivating {
    Q_OBJECT

public:
    using Range = TerminalFindRange; // UTF-16 code units of text()
    enum class Granularity { character, word, paragraph };

    // A selection gesture in progress. Points are in window coordinates, so scrolling the
    // content under a still pointer keeps them right.
    struct SelectionDrag {
        Range anchor;
        Granularity granularity = Granularity::character;
        QPointF origin;
        QPointF pointer;
        bool moved = false; // the pointer went more than 3 points from the origin
        int releasedTicks = 0;
    };
    struct Link {
        Range range;
        QUrl url;
        bool operator==(const Link&) const = default;
    };
    struct Highlight {
        Range range;
        QColor color;
    };
    // One line of the text with the formats of its runs (positions within the line).
    using Line = LazyLineLayout::Line;

    explicit CopyOnSelectTextView(QWidget* parent = nullptr);
    ~CopyOnSelectTextView() override;

    // Replaces the text with lines joined by single line feeds. Drops the hovered link and the
    // selection; the selection is the caller's to restore.
    void setLines(std::vector<Line> lines);
    void setLines(std::vector<LazyLineLayout::DeferredLine> lines, LazyLineLayout::MakeLine make);
    // Changes the text in place, keeping the layouts of the kept lines: keeps lines dropFront to
    // dropFront + keep − 1, drops the others and appends `appended`. Drops the hovered link and
    // the selection, as setLines does.
    void spliceLines(int dropFront, int keep, std::vector<Line> appended);
    // Joined when first asked after a change: the view itself reads only the lines it needs.
    const QString& text() const;
    qsizetype textLength() const { return m_lines.textLength(); }
    const LazyLineLayout& lines() const { return m_lines; }
    void setTextFont(const QFont& font);
    // Below 1: everything the view draws shows faded.
    void setOpacity(double opacity);
    // The height of the whole text laid out at a width; the text stays at that width until the
    // next paint, hit test or measurement.
    double heightAtWidth(int width) const;
    // Lays out the lines the enclosing scroll area shows, so that the next paint only draws them.
    void prepareVisibleLines() const;

    Range selectedRange() const { return m_selection; }
    // Clamped to the text.
    void setSelectedRange(Range range);
    void setFindHighlights(std::vector<Highlight> highlights);
    const std::vector<Highlight>& findHighlights() const { return m_findHighlights; }
    void setSelectionColor(const QColor& color);
    void setLinkUnderlineColor(const QColor& color);
    void setPaneActivation(PaneActivation activation) { m_paneActivation = std::move(activation); }
    PaneActivation paneActivation() const override { return m_paneActivation; }

    const std::optional<SelectionDrag>& drag() const { return m_drag; }
    bool isSelecting() const { return m_drag.has_value(); }
    // Ends a gesture without copying; the end is reported on the next event-loop turn.
    void cancelSelectionGesture();
    const std::optional<Link>& hoveredLink() const { return m_hoveredLink; }
    void setHoveredLink(const std::optional<Link>& link);

    // The height of one line of the text's font.
    double lineHeight() const;
    // The insertion position nearest a point of this widget.
    qsizetype positionAt(const QPointF& point) const;
    // The link under a point of this widget, if the point is on one of its characters.
    std::optional<Link> linkAt(const QPointF& point) const;
    // The selection a proposed position expands to at a granularity.
    Range expanded(qsizetype position, Granularity granularity) const;

    // One tick of the 30 Hz gesture timer; public so that a gesture can be stepped exactly.
    void dragTick();

    std::function<void()> onInteractionEnded = [] {};
    std::function<void(bool)> onSelectionTrackingChanged = [](bool) {};
    std::function<void(const QUrl&, Qt::KeyboardModifiers)> onOpenLink = [](const QUrl&, Qt::KeyboardModifiers) {};
    // Receives the selection a gesture ended with; puts it on the clipboard (and the primary
    // selection where the platform has one) unless replaced.
    std::function<void(const QString&)> onCopy;
    // The left button's state; the system's unless replaced.
    std::function<bool()> isPrimaryButtonDown;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void press(QMouseEvent* event);
    void extendSelection();
    void finishGesture();
    void stopSelectionGesture(bool notifyLater);
    void autoscrollStep();
    void copySelectionToClipboard();
    // At the pointer's position when the caller knows it, else the cursor's.
    void refreshHoveredLink(Qt::KeyboardModifiers modifiers, std::optional<QPointF> at = std::nullopt);
    void selectSpan(const Range& proposed);
    void contentChanged();
    void layOutAtWidth() const;
    QAbstractScrollArea* enclosingScrollArea() const;
    // This widget's part inside the enclosing scroll area (all of it without one).
    QRectF visibleRect() const;
    bool pointerInsideVisibleRect() const;

    // Mutable: measuring for a layout's height-for-width question moves it to another width.
    mutable LazyLineLayout m_lines;
    mutable std::optional<QString> m_text;
    Range m_selection;
    std::vector<Highlight> m_findHighlights;
    QColor m_selectionColor;
    double m_opacity = 1;
    QColor m_linkUnderlineColor;
    PaneActivation m_paneActivation;
    std::optional<SelectionDrag> m_drag;
    QTimer* m_dragTimer = nullptr;
    QMetaObject::Connection m_clipObserver;
    std::optional<Link> m_hoveredLink;
    LinkModifierWatcher* m_modifierWatcher;
    ClickCounter m_clicks;
    QPointF m_lastPressPoint;
};

} // namespace kelvra
