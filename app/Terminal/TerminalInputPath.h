#pragma once

#include <Qt>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Agents/ClaudePasteExpansion.h"
#include "core/IsoDate.h"

namespace kelvra {

// The write side of one terminal session: everything the pane sends to its child goes through
// here in order. Submitted commands and prompts can wait behind an asynchronous pre-submit
// barrier (work such as a checkpoint that must happen before a prompt reaches an agent), a raw
// Return can wait behind its own barrier, and raw input never overtakes raw writes already
// queued. Pastes are always bracketed; a paste that Claude Code collapses into a placeholder is
// sent a second time when the agent asks for it. Mouse and wheel reports are encoded here too.
//
// Owned by the TerminalSession, which gives it the write into the pseudo-terminal and the screen
// text, and forwards its submit, raw and paste operations here after its own bookkeeping. Main
// thread only; nothing here reports an error: writes after the terminal closed are dropped by
// the write function.
class TerminalInputPath final {
public:
    // A barrier starts its work and calls `resume` once when it is done; it may call it at once.
    // A barrier that never resumes holds every later queued write.
    using PreSubmitBarrier = std::function<void(const std::string& argument, std::function<void()> resume)>;
    using RawReturnBarrier = std::function<void(std::function<void()> resume)>;

    enum class MouseAction { press, drag, release, motion };

    // The mouse modes the program asked for.
    struct MouseModes final {
        std::optional<int> trackingMode; // 1000, 1002 or 1003; none: no reports
        bool sgrCoordinates = false;     // mode 1006
    };

    // What a wheel step over the grid does.
    struct WheelDelivery final {
        enum class Kind { nothing, report, scrollGrid, sendKeys };
        Kind kind = Kind::nothing;
        std::string bytes;      // report: written straight to the terminal; sendKeys: sent as raw input
        std::int64_t rows = 0;  // scrollGrid
        bool operator==(const WheelDelivery&) const = default;
    };

    static constexpr std::string_view pasteOpener = "\x1b[200~";
    static constexpr std::string_view pasteCloser = "\x1b[201~";
    static constexpr std::int64_t maxWheelReports = 6;

    // `write` takes the bytes over: a large paste reaches the terminal's queue without a copy.
    explicit TerminalInputPath(std::function<void(std::string)> write);
    ~TerminalInputPath();
    TerminalInputPath(const TerminalInputPath&) = delete;
    TerminalInputPath& operator=(const TerminalInputPath&) = delete;

    // Hooks, read at the moment they are needed.
    PreSubmitBarrier preSubmitBarrier;
    RawReturnBarrier rawReturnBarrier;
    // Whether a paste may be watched for collapsing (a setting); false when unset.
    std::function<bool()> expandsCollapsedPastes;
    // The clock of the paste watch; the system clock when unset.
    std::function<Date()> pasteWatchClock;
    // What the program shows now (for the paste watch).
    std::function<std::string()> screenText;
    // Whether the program enabled bracketed paste (mode 2004), read when a write decides.
    std::function<bool()> bracketedPasteEnabled;
    // Called for every raw send before it is written (the session's raw-input hook and its
    // native command capture).
    std::function<void(const std::string&)> onRawInput;

    // The write of a submitted command line: the command and LF, behind the pre-submit barrier
    // with the command as its argument. Ends the paste watch.
    void submit(const std::string& command);
    // A prompt shown collapsed: `expanded` is written (bracketed when it holds a line feed and
    // the program enabled bracketed paste at the moment of the write) and ended with CR, behind
    // the barrier with `display` as its argument. Ends the paste watch.
    void submitExpandedPrompt(const std::string& display, const std::string& expanded);
    // Text written as typed. Ends the paste watch.
    void sendRaw(std::string text);
    // A paste, always bracketed; with expandIfCollapsed, watched for Claude Code collapsing it.
    void sendBracketedPaste(const std::string& text, bool expandIfCollapsed);
    // The same for a paste already between the markers whose text holds no marker (outside text
    // cleaned of every ESC): written as it is, without another copy or scan.
    void sendBracketed(std::string bracketed, bool expandIfCollapsed);
    // Run after every output batch that changed the pane: re-sends a watched paste once when
    // the agent shows it collapsed and asks to paste again.
    void checkPasteWatch();
    void endPasteWatch() { m_pasteWatch.reset(); }
    const std::optional<ClaudePasteExpansion::Watch>& pasteWatch() const { return m_pasteWatch; }
    std::int64_t pendingChainedWrites() const { return m_pendingChainedWrites; }

    // The opener, the text without paste markers, and the closer: nothing inside a paste can end
    // it early and have the rest run as typed input.
    static std::string bracketedPaste(std::string_view text);
    static std::string withoutPasteMarkers(std::string_view text);
    // Text that comes from outside the user's own typing (issue bodies, model output) loses every
    // ESC byte before it is injected, so it cannot reach the program as a control sequence.
    static std::string withoutEscapes(std::string_view text);

    // The bytes of a mouse button or motion report at a viewport cell; empty when the modes ask
    // for none.
    static std::string mouseButtonPayload(const MouseModes& modes, MouseAction action, std::int64_t row,
                                          std::int64_t column, Qt::KeyboardModifiers modifiers);
    // Wheel reports: negative steps are up; at most six reports.
    static std::string mouseWheelPayload(bool sgrCoordinates, std::int64_t steps, std::int64_t row, std::int64_t column);

    struct WheelContext final {
        MouseModes modes;
        bool alternateScreen = false;    // the engine's or the declared one
        bool supportsScrollback = false;
        bool alternateScrollEnabled = true;
    };
    static WheelDelivery deliverWheel(const WheelContext& context, std::int64_t steps, std::int64_t row,
                                      std::int64_t column);

private:
    // With the setting on, the watch of a paste Claude Code may show collapsed, for its request to
    // paste again; none otherwise.
    std::optional<ClaudePasteExpansion::Watch> watchFor(std::string_view text) const;

    struct QueuedWrite {
        std::function<void(std::function<void()>)> barrier; // may be empty
        std::function<void()> write;
        bool chained = false; // counts in pendingChainedWrites
    };

    void queue(QueuedWrite entry);
    void runNext();
    void writeSubmission(std::function<void()> write, const std::string& barrierArgument);
    void writeNow(std::string bytes) const;
    Date now() const;

    std::function<void(std::string)> m_write;
    std::deque<QueuedWrite> m_queue;
    bool m_running = false;
    std::int64_t m_pendingChainedWrites = 0;
    std::optional<ClaudePasteExpansion::Watch> m_pasteWatch;
    // Lets a barrier that resumes after this object is gone do nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kelvra
