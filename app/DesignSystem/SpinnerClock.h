#pragma once

#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>

namespace kelvra {

// The one frame timer of every working spinner on screen: at most 30 frames a second, running
// only while at least one spinner is shown, so all spinners pulse in step (their pattern comes
// from the clock, not from when they appeared) and an idle window wakes for none of them. Shown
// spinners subscribe and hidden ones leave. One per process, main thread only.
class SpinnerClock final : public QObject {
    Q_OBJECT

public:
    // 34 ms: the next whole millisecond above 1/30 s.
    static constexpr int frameIntervalMs = 34;

    static SpinnerClock& shared();

    // Seconds since 1 January 2001 00:00:00 UTC, the reference date the pattern counts from.
    double now() const;
    // Tests replace the wall clock; an empty function restores it.
    void setTimeSource(std::function<double()> source);

    void subscribe(const QObject* spinner);
    void unsubscribe(const QObject* spinner);
    bool isRunning() const { return m_timer.isActive(); }
    int subscriberCount() const { return int(m_subscribers.size()); }

    // Seconds from the reference date to a moment given as milliseconds since the Unix epoch.
    static double referenceSeconds(qint64 unixMilliseconds);

signals:
    // A frame is due: subscribed spinners repaint.
    void tick();

private:
    SpinnerClock();

    QTimer m_timer;
    QSet<const QObject*> m_subscribers;
    std::function<double()> m_timeSource;
};

} // namespace kelvra
