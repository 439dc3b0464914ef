#include "DesignSystem/SpinnerClock.h"

#include <QDateTime>

namespace kelvra {

namespace {

// 2001-01-01T00:00:00Z in milliseconds since the Unix epoch.
constexpr qint64 referenceDateUnixMs = 978307200000;

} // namespace

SpinnerClock& SpinnerClock::shared() {
    static SpinnerClock* clock = new SpinnerClock;
    return *clock;
}

SpinnerClock::SpinnerClock() {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(frameIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SpinnerClock::tick);
}

double SpinnerClock::referenceSeconds(qint64 unixMilliseconds) {
    return double(unixMilliseconds - referenceDateUnixMs) / 1000.0;
}

double SpinnerClock::now() const {
    if (m_timeSource)
        return m_timeSource();
    return referenceSeconds(QDateTime::currentMSecsSinceEpoch());
}

void SpinnerClock::setTimeSource(std::function<double()> source) {
    m_timeSource = std::move(source);
}

void SpinnerClock::subscribe(const QObject* spinner) {
    m_subscribers.insert(spinner);
    if (!m_timer.isActive())
        m_timer.start();
}

void SpinnerClock::unsubscribe(const QObject* spinner) {
    m_subscribers.remove(spinner);
    if (m_subscribers.isEmpty())
        m_timer.stop();
}

} // namespace kelvra
