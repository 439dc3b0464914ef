#include "Blocks/RawKeyCapture.h"

#include "Terminal/TerminalKeyEncoder.h"

#include <utility>
#include <QtGui/QKeyEvent>

namespace kelvra {

RawKeyCapture::RawKeyCapture(const Description& description, QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    apply(description);
    m_lastPaneFocused = description.isPaneFocused;
    m_lastToken = description.focusToken;
    if (description.isPaneFocused)
        claimFirstResponder();
}

void RawKeyCapture::apply(const Description& description) {
    m_handle = description.handle;
    m_onFocusChange = description.onFocusChange;
    m_paneActivation = PaneActivationKey.read(this);
}

void RawKeyCapture::update(const Description& description) {
    apply(description);
    syncFocus(description.isPaneFocused, description.focusToken, false);
}

void RawKeyCapture::syncFocus(bool paneFocused, std::int64_t token, bool forceInitial) {
    const bool becameFocused = paneFocused && !m_lastPaneFocused;
    if (!paneFocused && m_lastPaneFocused)
        m_claimedWhileHidden = false; // a pane that lost the focus takes no keyboard when shown
    const std::int64_t oldToken = m_lastToken;
    m_lastPaneFocused = paneFocused;
    m_lastToken = token;
    if (paneFocused && (token != oldToken || forceInitial || becameFocused))
        claimFirstResponder();
}

bool RawKeyCapture::isFirstResponder() const { return window() && window()->focusWidget() == this; }

void RawKeyCapture::claimFirstResponder() {
    if (isVisible()) {
        if (!isFirstResponder())
            setFocus(Qt::OtherFocusReason);
        return;
    }
    // Not shown yet: claim when shown. A new workspace's pane is built before its pane area is
    // shown, which can be several turns of the event loop later.
    m_claimWhenShown = true;
    m_claimedWhileHidden = true;
}

bool RawKeyCapture::event(QEvent* event) {
    // Hiding the focus widget makes Qt pass the focus on to the next widget in the chain (a
    // sidebar button), which a split does while it moves the pane views into their new places;
    // the capture takes the keyboard back when shown, if its pane is still focused.
    if (event->type() == QEvent::Hide && !event->spontaneous() && isFirstResponder())
        m_claimWhenShown = true;
    if (event->type() == QEvent::Show && m_claimWhenShown) {
        m_claimWhenShown = false;
        const bool claimed = std::exchange(m_claimedWhileHidden, false);
        if ((claimed || m_lastPaneFocused) && !isFirstResponder())
            setFocus(Qt::OtherFocusReason);
    }
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (KeyEncoder::isProgramChord(key->modifiers())) {
            // The program gets the key, even where the application binds the same chord.
            event->accept();
            return true;
        }
        if (KeyEncoder::isApplicationChord(key->modifiers()) && isFirstResponder() && m_handle && m_handle(key)) {
            m_swallowNextKeyPress = true;
            event->accept();
            return true;
        }
        // The application's shortcuts run; a chord none of them takes comes back as a key press.
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void RawKeyCapture::keyPressEvent(QKeyEvent* event) {
    if (m_swallowNextKeyPress) {
        m_swallowNextKeyPress = false;
        event->accept();
        return;
    }
    if (m_handle)
        m_handle(event);
    // Handled or not, the key goes no further up (no parent sees a stray key).
    event->accept();
}

void RawKeyCapture::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void RawKeyCapture::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (m_onFocusChange)
        m_onFocusChange(true);
}

void RawKeyCapture::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (m_onFocusChange)
        m_onFocusChange(false);
}

} // namespace kelvra

#include "moc_RawKeyCapture.cpp"
