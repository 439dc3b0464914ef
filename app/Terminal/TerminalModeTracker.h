#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "Scheduler/ScheduledTask.h"
#include "Terminal/AnsiToken.h"
#include "Terminal/TerminalInputPath.h"

namespace kelvra {

// The modes the program in one pane set with DEC private modes: bracketed paste (2004), mouse
// tracking (1000, 1002, 1003) and its SGR coordinates (1006), alternate scroll (1007),
// application cursor keys (DECCKM, 1), the alternate screen it declared (47, 1047, 1049) or that
// the session inferred from cursor addressing, and synchronized output (2026), which is released
// by itself after kSynchronizedOutputLimit when its end mark does not come. Owned by the session,
// which feeds it every DEC private mode sequence and full reset and switches the screen when told.
class TerminalModeTracker final {
public:
    // An open synchronized-output frame is shown after this long without its end mark.
    static constexpr std::chrono::milliseconds kSynchronizedOutputLimit{250};

    // What one DEC private mode sequence means for the rest of the pane.
    enum class Effect {
        passOn,                 // not a mode kept here (or a query or save): the grid sees it
        consumed,               // kept here only
        alternateScreenEntered, // 47, 1047 or 1049 set
        alternateScreenLeft,    // 47, 1047 or 1049 reset; the mouse modes are reset already
    };

    // `onForcedRelease` runs when a synchronized-output frame was released for lack of its end
    // mark: what it held is shown then.
    explicit TerminalModeTracker(std::function<void()> onForcedRelease,
                                 std::shared_ptr<Scheduler> scheduler = Scheduler::eventLoop());

    // A CSI sequence with "?". Only "h" and "l" switch anything.
    Effect handlePrivateMode(const AnsiToken& token);
    // ESC c: the input modes go back to their defaults; the screens are the session's.
    void handleFullReset();

    bool bracketedPasteEnabled() const { return m_bracketedPaste; }
    std::optional<int> mouseTrackingMode() const { return m_mouse.trackingMode; }
    bool mouseSGRCoordinates() const { return m_mouse.sgrCoordinates; }
    const TerminalInputPath::MouseModes& mouseModes() const { return m_mouse; }
    bool alternateScrollEnabled() const { return m_alternateScroll; }
    bool applicationCursorKeys() const { return m_applicationCursorKeys; }
    bool declaredAlternateScreen() const { return m_declaredAlternateScreen; }
    bool syntheticAlternateScreen() const { return m_syntheticAlternateScreen; }
    // While true, nothing the program draws is published.
    bool synchronizedOutput() const { return m_synchronizedOutput; }

    void resetMouseModes();
    // Whether a token addresses the cursor below the first row: a full-screen program that did
    // not declare the alternate screen, when a command's output starts with it.
    static bool addressesBelowFirstRow(const AnsiToken& token) {
        return token.kind == AnsiToken::Kind::csi && !token.isPrivate && token.intermediates.empty() &&
               (token.final == U'H' || token.final == U'f') && !token.params.empty() && token.params[0] >= 2;
    }
    void noteSyntheticAlternateScreen() { m_syntheticAlternateScreen = true; }
    // Back to the normal screen: neither alternate screen holds, and the mouse modes are reset.
    void leaveAlternateScreen();
    // Ends an open frame without the forced-release call (its program is done: a prompt mark).
    void endSynchronizedOutput();

    void setScheduler(std::shared_ptr<Scheduler> scheduler) { m_forcedRelease.setScheduler(std::move(scheduler)); }

private:
    void beginSynchronizedOutput();

    std::function<void()> m_onForcedRelease;
    bool m_bracketedPaste = false;
    TerminalInputPath::MouseModes m_mouse;
    bool m_alternateScroll = true;
    bool m_applicationCursorKeys = false;
    bool m_declaredAlternateScreen = false;
    bool m_syntheticAlternateScreen = false;
    bool m_synchronizedOutput = false;
    ScheduledTask m_forcedRelease;
};

} // namespace kelvra
