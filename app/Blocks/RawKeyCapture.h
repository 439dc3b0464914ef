#pragma once

#include <QtWidgets/QWidget>

#include <cstdint>
#include <functional>
#include <limits>

#include "Panes/PaneActivation.h"

class QKeyEvent;

namespace kelvra {

// An invisible widget behind a terminal pane's content that takes the keyboard while its pane is
// focused and hands every key press to the pane view's handler (which encodes it for the program
// or runs a pane action). While it has the keyboard, plain, Shift, Alt and Ctrl-alone chords reach
// the handler instead of application shortcuts; Ctrl+Shift chords are offered to the handler first
// and go on to the application's shortcuts when it declines; other chords (Meta, Ctrl+Alt) go to
// the application's shortcuts first and to the handler when none takes them. It reports gaining
// and losing focus, and tells the pane click router which pane a click inside it belongs to; it
// never focuses the pane itself.
// Created and updated by the pane view, which owns it; main thread only.
class RawKeyCapture final : public QWidget, public PaneActivating {
    Q_OBJECT

public:
    // What the pane view asks of the capture; given on creation and on every update.
    struct Description {
        bool isPaneFocused = false;
        // A change asks for focus again even when the pane stayed focused.
        std::int64_t focusToken = 0;
        // Whether the key was handled.
        std::function<bool(QKeyEvent*)> handle;
        std::function<void(bool)> onFocusChange;
    };

    explicit RawKeyCapture(const Description& description, QWidget* parent = nullptr);

    void update(const Description& description);
    PaneActivation paneActivation() const override { return m_paneActivation; }

    void syncFocus(bool paneFocused, std::int64_t token, bool forceInitial);
    void claimFirstResponder();
    // Whether the capture is its window's focus widget (the one keys go to when the window is
    // active).
    bool isFirstResponder() const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void apply(const Description& description);

    PaneActivation m_paneActivation;
    std::function<bool(QKeyEvent*)> m_handle;
    std::function<void(bool)> m_onFocusChange;
    bool m_lastPaneFocused = false;
    std::int64_t m_lastToken = std::numeric_limits<std::int64_t>::min();
    // A claim made while hidden, or the keyboard lost by being hidden, honoured when the capture
    // is shown if its pane is still focused.
    bool m_claimWhenShown = false;
    // A claim made while hidden holds even where the pane is not (yet) marked focused, until the
    // pane is seen losing the focus.
    bool m_claimedWhileHidden = false;
    // The key press that follows a shortcut override the handler already consumed.
    bool m_swallowNextKeyPress = false;
};

} // namespace kelvra
