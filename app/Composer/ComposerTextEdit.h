#pragma once

#include <QPlainTextEdit>

#include <optional>

#include "Theme/Theme.h"

namespace kelvra {

class InputComposer;

// The composer's editing field: plain multi-line text in the monospaced font, the history's
// ghost continuation painted behind the text, and the key rules of the composer (Return sends
// once per press, Shift-Return breaks the line, Alt-Return does nothing, Up/Down/Right/Tab/Escape
// go to the composer first, Meta-C interrupts the shell). Grows with its text up to 12 lines,
// then scrolls. Owned by InputEditorView; main thread only.
class ComposerTextEdit final : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int maxVisibleLines = 12;

    ComposerTextEdit(InputComposer& composer, QWidget* parent = nullptr);

    void setAppearance(const Theme& theme, double fontSize);
    // The lines the field shows: those of its text as laid out, at least one, at most 12.
    int visibleLineCount() const;
    // Whether an input method is composing text; Return then belongs to it.
    bool isComposingInput() const { return m_composing; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateHeight();
    int contentLineCount() const;

    InputComposer& m_composer;
    Theme m_theme;
    double m_fontSize = 13;
    bool m_composing = false;
};

} // namespace kelvra
