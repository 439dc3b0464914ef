#pragma once

#include <QObject>
#include <functional>

namespace kelvra {

// Watches every event the application delivers and reports the ones that show a person at work:
// mouse presses, drags (moves with a button held), key presses (modifier keys included) and
// wheel turns. Plain moves and key releases do not count, and neither does anything in another
// application. Owned by the lock controller; passes every event on unchanged.
class AppLockActivityMonitor final : public QObject {
    Q_OBJECT
public:
    explicit AppLockActivityMonitor(std::function<void()> onActivity, QObject* parent = nullptr);
    ~AppLockActivityMonitor() override;

    static bool countsAsActivity(const QEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_onActivity;
};

} // namespace kelvra
