#include "SlashCommands/BackgroundScan.h"

#include <QThread>

namespace kelvra::BackgroundScan {

QThreadPool& pool() {
    static QThreadPool instance;
    static const bool configured = [] {
        instance.setThreadPriority(QThread::LowPriority);
        instance.setMaxThreadCount(2);
        return true;
    }();
    (void)configured;
    return instance;
}

} // namespace kelvra::BackgroundScan
