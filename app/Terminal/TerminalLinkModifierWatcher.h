#pragma once

#include <QObject>
#include <Qt>

#include <functional>
#include <optional>

namespace kelvra {

// Follows the modifier keys while the pointer rests over a terminal view, so that pressing or
// releasing Ctrl shows or hides the hovered link at once, without a mouse move. Idle until
// start(); while watching, an application-wide event filter reports every press or release of
// Shift, Ctrl, Alt or Meta with the modifier flags that hold after it; the event goes on
// unchanged. Owned by the view that watches; destroying it stops it. Main thread only.
class LinkModifierWatcher final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(Qt::KeyboardModifiers)>;

    explicit LinkModifierWatcher(QObject* parent = nullptr);
    ~LinkModifierWatcher() override;

    // Starts watching with this handler; while already watching nothing changes (the first
    // handler stays in force).
    void start(Handler handler);
    void stop();
    bool isWatching() const { return m_watching; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_watching = false;
    Handler m_handler;
    std::optional<Qt::KeyboardModifiers> m_lastReported;
};

} // namespace kelvra
