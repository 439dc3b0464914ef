#pragma once

#include <QObject>
#include <QPointer>

namespace kelvra {

// What the find command can ask of an editor's text view.
enum class TextFinderAction { showFindInterface, nextMatch, previousMatch, hideFindInterface, showReplaceInterface };

// Implemented by the code editor's text view, which is also a QObject.
class TextFinderTarget {
public:
    virtual ~TextFinderTarget() = default;
    virtual void performTextFinderAction(TextFinderAction action) = 0;
};

// A file-viewer pane's one handle on the text view of the editor that shows its selected
// document. Weak: the editor points it at its view when made, and a view that goes away leaves
// it empty.
class EditorHandle final {
public:
    QObject* textView() const { return m_textView.data(); }
    void setTextView(QObject* view) { m_textView = view; }
    // The view when it is still there and takes find actions; null otherwise.
    TextFinderTarget* finderTarget() const { return dynamic_cast<TextFinderTarget*>(m_textView.data()); }

private:
    QPointer<QObject> m_textView;
};

} // namespace kelvra
