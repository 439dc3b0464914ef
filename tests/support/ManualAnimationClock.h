#pragma once

#include <QAbstractAnimation>
#include <QAnimationDriver>
#include <QCoreApplication>

namespace kelvra::test {

// The clock of every Qt animation on this thread, moved only by the test: while one lives,
// springs, fades and pulses stand still until advance() says how much time has passed.
class ManualAnimationClock final : public QAnimationDriver {
public:
    ManualAnimationClock() { install(); }
    ~ManualAnimationClock() override { uninstall(); }

    using QAnimationDriver::advance;
    // Lets animations started since the last call join the clock, then moves it by `ms`.
    void advance(int ms) {
        flush();
        m_elapsed += ms;
        QAnimationDriver::advance();
        flush();
    }
    // Qt reads this as the time since the clock last started.
    qint64 elapsed() const override { return isRunning() ? m_elapsed - m_startedAt : 0; }

protected:
    void start() override {
        m_startedAt = m_elapsed;
        QAnimationDriver::start();
    }

private:
    // Animations join the clock through queued calls.
    static void flush() {
        for (int round = 0; round < 3; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }

    qint64 m_elapsed = 0;
    qint64 m_startedAt = 0;
};

} // namespace kelvra::test
