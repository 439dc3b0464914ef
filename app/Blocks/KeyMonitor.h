#pragma once

#include <functional>
#include <memory>

#include "Blocks/ModalKeyCapture.h"

class QKeyEvent;

namespace kelvra {

// An application-wide key-down monitor, installed by a modal card for as long as it is up. Every
// key press of the application is offered to its handler before the focus widget or any
// application shortcut sees it; a press the handler takes goes no further, and neither does the
// shortcut lookup for it, so no menu shortcut fires behind the card. Monitors stack: the newest
// is asked first, and an older one sees only what the newer ones declined. A modal monitor also
// holds the modal key capture while it lives. Owned by the card; main thread only.
class KeyMonitor final {
public:
    // Called once per key press with the press (its type may be the shortcut-override form of
    // it; key, modifiers and text are those of the press). True: the key is consumed. The
    // handler may destroy its own monitor.
    using Handler = std::function<bool(QKeyEvent*)>;
    enum class Capture { modal, passive };

    explicit KeyMonitor(Handler handler, Capture capture = Capture::modal);
    ~KeyMonitor();
    KeyMonitor(const KeyMonitor&) = delete;
    KeyMonitor& operator=(const KeyMonitor&) = delete;

    // Whether the handler took this press; used by the application's dispatcher.
    bool offer(QKeyEvent* event) const;

private:
    // Taken before the monitor is installed and given back after it is removed.
    std::unique_ptr<ModalKeyCapture::Hold> m_hold;
    Handler m_handler;
};

} // namespace kelvra
