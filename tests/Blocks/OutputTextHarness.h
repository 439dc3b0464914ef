#pragma once

#include "Blocks/SelectableOutputText.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

#include <deque>
#include <string>
#include <vector>

namespace kelvra::test {

inline StyledLine plainLine(const std::string& text) { return StyledLine{StyledRun{text, TextStyle::plain()}}; }

inline std::deque<StyledLine> plainLines(const std::vector<std::string>& texts) {
    std::deque<StyledLine> lines;
    for (const std::string& text : texts)
        lines.push_back(plainLine(text));
    return lines;
}

// A selectable output text inside a scroll area of a shown window, driven with real mouse events
// sent to it, the way the pane's block list holds it.
class OutputTextHarness {
public:
    explicit OutputTextHarness(int viewportHeight = 400) {
        window.resize(420, viewportHeight);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        scrollArea = new QScrollArea;
        scrollArea->setWidgetResizable(true);
        scrollArea->setFrameShape(QFrame::NoFrame);
        scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        view = new SelectableOutputText;
        column->addWidget(view);
        column->addStretch(1);
        scrollArea->setWidget(content);
        layout->addWidget(scrollArea);
        view->isPrimaryButtonDown = [this] { return buttonDown; };
        view->onCopy = [this](const QString& text) { copies.push_back(text); };
    }

    void show(const std::deque<StyledLine>& lines) {
        this->lines = lines;
        applyInputs();
        window.show();
        QApplication::processEvents();
    }

    SelectableOutputText::Inputs inputs() {
        SelectableOutputText::Inputs in;
        in.lines = SelectableOutputText::LineRange(lines.cbegin(), lines.cend());
        in.theme = theme;
        in.fontSize = fontSize;
        in.contentGeneration = generation;
        in.firstLineNumber = firstLineNumber;
        in.findLineRanges = findLineRanges;
        in.currentFind = currentFind;
        in.onInteractionEnded = [this] { ++interactionsEnded; };
        in.onSelectionTrackingChanged = [this](bool on) { tracking.push_back(on); };
        if (readsLines)
            in.readLine = [this](std::size_t index) -> const StyledLine& { return lines[index]; };
        return in;
    }
    void applyInputs() { view->apply(inputs()); }

    // A point a quarter into the character at a text position, in the view's coordinates: the
    // insertion point nearest it is just before that character.
    QPointF pointOf(qsizetype position) const {
        const LazyLineLayout& lines = view->lines();
        const int index = lines.lineContaining(position);
        const QTextLayout& layout = lines.layout(index);
        const int inLine = int(position - lines.lineStart(index));
        const QTextLine line = layout.lineForTextPosition(inLine);
        const double left = line.cursorToX(inLine);
        const double right = inLine < lines.lineText(index).size() ? line.cursorToX(inLine + 1) : left + 4;
        return layout.position() + QPointF(left + (right - left) / 4, line.y() + lines.rowHeight() / 2);
    }

    // Events of separate gestures lie far apart in time; the clicks of one multi-click do not.
    void send(QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers, Qt::MouseButton button,
              Qt::MouseButtons buttons, quint64 after = 2000) {
        QMouseEvent event(type, at, view->mapToGlobal(at), button, buttons, modifiers);
        event.setTimestamp(clock += after);
        QApplication::sendEvent(view, &event);
    }
    void press(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        send(QEvent::MouseButtonPress, at, modifiers, Qt::LeftButton, Qt::LeftButton);
    }
    // The presses of one multi-click, as Qt reports them (the second as a double click).
    void multiClick(QPointF at, int clicks, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        for (int i = 1; i <= clicks; ++i) {
            const QEvent::Type type = i == 2 ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress;
            send(type, at, modifiers, Qt::LeftButton, Qt::LeftButton, i == 1 ? 2000 : 10);
            if (i < clicks)
                send(QEvent::MouseButtonRelease, at, Qt::NoModifier, Qt::LeftButton, Qt::NoButton, 10);
        }
    }
    void drag(QPointF at) { send(QEvent::MouseMove, at, Qt::NoModifier, Qt::NoButton, Qt::LeftButton); }
    void hover(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        send(QEvent::MouseMove, at, modifiers, Qt::NoButton, Qt::NoButton);
    }
    void release(QPointF at) { send(QEvent::MouseButtonRelease, at, Qt::NoModifier, Qt::LeftButton, Qt::NoButton); }

    QString selectedText() const {
        const auto range = view->selectedRange();
        return view->text().mid(range.location, range.length);
    }

    // Before the window: callbacks may run while it is destroyed.
    std::vector<QString> copies;
    std::vector<bool> tracking;
    int interactionsEnded = 0;
    bool buttonDown = true;
    quint64 clock = 1000;
    std::deque<StyledLine> lines;
    Theme theme = Theme::named("Dark");
    double fontSize = 13;
    std::uint64_t generation = 0;
    std::int64_t firstLineNumber = 0;
    // The view reads lines it has not converted from `lines` rather than keeping copies.
    bool readsLines = false;
    std::map<std::int64_t, std::vector<TerminalFindRange>> findLineRanges;
    std::optional<BlockFindHighlights::OutputPosition> currentFind;

    QWidget window;
    QScrollArea* scrollArea = nullptr;
    SelectableOutputText* view = nullptr;
};

} // namespace kelvra::test
