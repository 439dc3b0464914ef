#include "QtWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace kelvra::test {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer tick; // guarantees a wake-up, so the limit is checked even when nothing happens
    tick.start(20);
    while (!done()) {
        if (elapsed.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace kelvra::test
