#include "Terminal/TerminalModeTracker.h"

#include <algorithm>

namespace kelvra {

namespace {

bool isMouseTrackingMode(std::int64_t mode) { return mode == 1000 || mode == 1002 || mode == 1003; }

} // namespace

TerminalModeTracker::TerminalModeTracker(std::function<void()> onForcedRelease, std::shared_ptr<Scheduler> scheduler)
    : m_onForcedRelease(std::move(onForcedRelease)), m_forcedRelease(std::move(scheduler)) {}

TerminalModeTracker::Effect TerminalModeTracker::handlePrivateMode(const AnsiToken& token) {
    // A mode query ("$p") or save ("s") names the same modes and must leave everything as it is.
    const bool isSet = token.final == U'h' && token.intermediates.empty();
    const bool isReset = token.final == U'l' && token.intermediates.empty();
    if (!isSet && !isReset)
        return Effect::passOn;
    const auto& params = token.params;

    for (const std::int64_t mode : params) {
        if (isMouseTrackingMode(mode))
            m_mouse.trackingMode = isSet ? std::optional<int>(int(mode)) : std::nullopt;
        else if (mode == 1006)
            m_mouse.sgrCoordinates = isSet;
        else if (mode == 1)
            m_applicationCursorKeys = isSet;
    }

    const std::int64_t first = token.param(0);
    if (first == 47 || first == 1047 || first == 1049) {
        if (isSet) {
            m_declaredAlternateScreen = true;
            return Effect::alternateScreenEntered;
        }
        leaveAlternateScreen();
        return Effect::alternateScreenLeft;
    }
    if (std::find(params.begin(), params.end(), 1007) != params.end()) {
        m_alternateScroll = isSet;
        return Effect::consumed;
    }
    if (first == 2026) {
        if (isSet)
            beginSynchronizedOutput();
        else
            endSynchronizedOutput();
        return Effect::consumed;
    }
    if (first == 2004) {
        m_bracketedPaste = isSet;
        return Effect::consumed;
    }
    if (std::any_of(params.begin(), params.end(), [](std::int64_t m) { return isMouseTrackingMode(m) || m == 1006; }))
        return Effect::consumed;
    return Effect::passOn;
}

void TerminalModeTracker::handleFullReset() {
    resetMouseModes();
    m_bracketedPaste = false;
    m_applicationCursorKeys = false;
}

void TerminalModeTracker::resetMouseModes() {
    m_mouse = {};
    m_alternateScroll = true;
}

void TerminalModeTracker::leaveAlternateScreen() {
    m_syntheticAlternateScreen = false;
    m_declaredAlternateScreen = false;
    resetMouseModes();
}

void TerminalModeTracker::beginSynchronizedOutput() {
    if (m_synchronizedOutput)
        return;
    m_synchronizedOutput = true;
    m_forcedRelease.start(kSynchronizedOutputLimit, [this] {
        m_synchronizedOutput = false;
        m_onForcedRelease();
    });
}

void TerminalModeTracker::endSynchronizedOutput() {
    m_synchronizedOutput = false;
    m_forcedRelease.cancel();
}

} // namespace kelvra
