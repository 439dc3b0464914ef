#pragma once

namespace kelvra {

// Whether a modal card of a pane (the open-link dialog, a close confirmation, the agent menu,
// the command-history popover) has the keyboard. The grid's mouse layer, the composer and the
// selectable output text read it to stay out of the way. A count rather than a flag: with two
// cards up, the first to close must not give the keyboard back while the other still captures
// it. Each card holds one Hold from just before it installs its key monitor until just after it
// stops handling keys (see KeyMonitor). Process-wide; main thread only.
namespace ModalKeyCapture {

// The number of holds alive; 0 at start.
int& activeCount();
inline bool isActive() { return activeCount() > 0; }

// One card's share of the capture, for as long as it lives.
class Hold final {
public:
    Hold() { ++activeCount(); }
    ~Hold() { --activeCount(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};

} // namespace ModalKeyCapture
} // namespace kelvra
