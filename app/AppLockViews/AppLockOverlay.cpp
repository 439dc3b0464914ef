#include "AppLockViews/AppLockOverlay.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>

#include "AppLock/AppLockController.h"
#include "AppLockViews/AppLockScreen.h"
#include "DesignSystem/DS.h"

namespace kelvra {

AppLockOverlay::AppLockOverlay(AppLockController& lock, Theme theme, QWidget* parent)
    : QWidget(parent), m_lock(lock), m_theme(std::move(theme)), m_fade(DS::structural(), 0, this) {
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    connect(&m_lock, &AppLockController::phaseChanged, this, &AppLockOverlay::sync);
    connect(&m_lock, &AppLockController::setupDeferredChanged, this, &AppLockOverlay::sync);
    connect(&m_fade, &SpringValue::changed, this, &AppLockOverlay::applyFade);
    setVisible(false);
    sync();
    finishAnimations();
}

void AppLockOverlay::setTheme(Theme theme) {
    m_theme = std::move(theme);
    if (!m_screen)
        return;
    delete m_screen;
    showScreen();
    finishAnimations();
}

bool AppLockOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // Whatever the window adds later stays under the lock.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded && isVisible())
        raise();
    return QWidget::eventFilter(watched, event);
}

// The window is laid out after the overlay is built (a lock that blocks at start shows its
// screen at the window's first, tiny size): the screens follow the overlay's size.
void AppLockOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (AppLockScreen* screen : {m_screen.data(), m_leaving.data()})
        if (screen)
            screen->setGeometry(rect());
}

void AppLockOverlay::sync() {
    if (m_lock.isBlocking() && !m_screen)
        showScreen();
    else if (!m_lock.isBlocking() && m_screen)
        dropScreen();
}

void AppLockOverlay::showScreen() {
    if (m_leaving)
        delete m_leaving;
    m_screen = new AppLockScreen(m_lock, m_theme, this);
    m_screen->setGeometry(rect());
    m_screen->setGraphicsEffect(new QGraphicsOpacityEffect(m_screen));
    m_fade.snapTo(0);
    applyFade();
    setVisible(true);
    raise();
    m_screen->show();
    m_fade.setTarget(1);
}

void AppLockOverlay::dropScreen() {
    m_leaving = m_screen;
    m_screen = nullptr;
    // Fading out, it is already gone as far as input goes.
    m_leaving->setEnabled(false);
    m_leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_fade.setTarget(0);
}

void AppLockOverlay::applyFade() {
    const double value = m_fade.value();
    if (AppLockScreen* shown = m_screen ? m_screen.data() : m_leaving.data()) {
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(shown->graphicsEffect()))
            effect->setOpacity(std::clamp(value, 0.0, 1.0));
    }
    if (m_leaving && m_fade.target() == 0 && value <= 0) {
        delete m_leaving;
        setVisible(false);
    }
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_screen);
}

void AppLockOverlay::finishAnimations() {
    m_fade.snapTo(m_fade.target());
    applyFade();
    if (m_screen)
        m_screen->finishAnimations();
}

} // namespace kelvra

#include "moc_AppLockOverlay.cpp"
