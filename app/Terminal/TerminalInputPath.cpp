#include "Terminal/TerminalInputPath.h"

#include "Terminal/CallHook.h"

#include <algorithm>
#include <set>

namespace kelvra {

namespace {

constexpr char esc = '\x1b';

// A wheel turn of many steps sends at most this many reports or keys.
std::string repeatedPerStep(const std::string& unit, std::int64_t steps) {
    std::string out;
    const std::int64_t count = std::min<std::int64_t>(steps < 0 ? -steps : steps, TerminalInputPath::maxWheelReports);
    for (std::int64_t i = 0; i < count; ++i)
        out += unit;
    return out;
}

} // namespace

TerminalInputPath::TerminalInputPath(std::function<void(std::string)> write) : m_write(std::move(write)) {}

TerminalInputPath::~TerminalInputPath() { *m_alive = false; }

Date TerminalInputPath::now() const { return pasteWatchClock ? pasteWatchClock() : std::chrono::system_clock::now(); }

void TerminalInputPath::writeNow(std::string bytes) const {
    if (m_write && !bytes.empty())
        m_write(std::move(bytes));
}

// --- The ordered queue ----------------------------------------------------------------------

void TerminalInputPath::queue(QueuedWrite entry) {
    if (entry.chained)
        ++m_pendingChainedWrites;
    m_queue.push_back(std::move(entry));
    if (!m_running)
        runNext();
}

void TerminalInputPath::runNext() {
    if (m_queue.empty()) {
        m_running = false;
        return;
    }
    m_running = true;
    const std::weak_ptr<bool> alive = m_alive;
    auto fired = std::make_shared<bool>(false);
    auto complete = [this, alive, fired] {
        // A barrier that resumes twice, or after the session is gone, changes nothing.
        if (*fired || alive.expired())
            return;
        *fired = true;
        QueuedWrite done = std::move(m_queue.front());
        m_queue.pop_front();
        done.write();
        if (done.chained)
            --m_pendingChainedWrites;
        runNext();
    };
    if (m_queue.front().barrier)
        m_queue.front().barrier(complete);
    else
        complete();
}

void TerminalInputPath::writeSubmission(std::function<void()> write, const std::string& barrierArgument) {
    // The barrier is the one set when the submission is made, even if it changes meanwhile.
    if (!preSubmitBarrier) {
        write();
        return;
    }
    PreSubmitBarrier barrier = preSubmitBarrier;
    queue({[barrier, barrierArgument](std::function<void()> resume) { barrier(barrierArgument, std::move(resume)); },
           std::move(write), false});
}

// --- Submitting -----------------------------------------------------------------------------

void TerminalInputPath::submit(const std::string& command) {
    endPasteWatch();
    std::string line = command + '\n';
    writeSubmission([this, line = std::move(line)] { writeNow(line); }, command);
}

void TerminalInputPath::submitExpandedPrompt(const std::string& display, const std::string& expanded) {
    endPasteWatch();
    writeSubmission(
        [this, expanded] {
            // Decided when the write runs: the program may change the mode while a barrier waits.
            const bool bracketed = expanded.find('\n') != std::string::npos && bracketedPasteEnabled && bracketedPasteEnabled();
            writeNow(bracketed ? bracketedPaste(expanded) + '\r' : withoutPasteMarkers(expanded) + '\r');
        },
        display);
}

void TerminalInputPath::sendRaw(std::string text) {
    endPasteWatch();
    callHook(onRawInput, text);
    if (m_pendingChainedWrites <= 0 && !(text == "\r" && rawReturnBarrier)) {
        writeNow(std::move(text));
        return;
    }
    const RawReturnBarrier barrier = text == "\r" ? rawReturnBarrier : RawReturnBarrier();
    queue({barrier, [this, text = std::move(text)]() mutable { writeNow(std::move(text)); }, true});
}

// --- Pastes ---------------------------------------------------------------------------------

std::string TerminalInputPath::withoutEscapes(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(clean), [](char c) { return c != esc; });
    return clean;
}

namespace {

// Appends `text` without paste markers. A marker is complete only at its closing "~", so the
// text is copied in runs that end there, and a marker that a run completes at the end of `out`
// is taken off again. This also removes markers that removing another one joins, with the same
// result as removing them over and over until none is left: the markers cannot overlap.
void appendWithoutPasteMarkers(std::string& out, std::string_view text) {
    static_assert(TerminalInputPath::pasteOpener.size() == TerminalInputPath::pasteCloser.size());
    constexpr std::size_t markerSize = TerminalInputPath::pasteOpener.size();
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t tilde = text.find('~', from);
        const std::size_t end = tilde == std::string_view::npos ? text.size() : tilde + 1;
        out.append(text.substr(from, end - from));
        from = end;
        if (tilde == std::string_view::npos || out.size() < markerSize)
            continue;
        const std::string_view tail(out.data() + out.size() - markerSize, markerSize);
        if (tail == TerminalInputPath::pasteOpener || tail == TerminalInputPath::pasteCloser)
            out.resize(out.size() - markerSize);
    }
}

} // namespace

std::string TerminalInputPath::withoutPasteMarkers(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    appendWithoutPasteMarkers(clean, text);
    return clean;
}

std::string TerminalInputPath::bracketedPaste(std::string_view text) {
    std::string out;
    out.reserve(pasteOpener.size() + text.size() + pasteCloser.size());
    out += pasteOpener;
    appendWithoutPasteMarkers(out, text);
    out += pasteCloser;
    return out;
}

void TerminalInputPath::sendBracketedPaste(const std::string& text, bool expandIfCollapsed) {
    sendRaw(bracketedPaste(text)); // ends the watch of an earlier paste
    if (expandIfCollapsed)
        m_pasteWatch = watchFor(text);
}

void TerminalInputPath::sendBracketed(std::string bracketed, bool expandIfCollapsed) {
    // Watched before the bytes move on to the terminal.
    constexpr std::size_t markers = pasteOpener.size() + pasteCloser.size();
    std::optional<ClaudePasteExpansion::Watch> watch;
    if (expandIfCollapsed && bracketed.size() >= markers)
        watch = watchFor(std::string_view(bracketed).substr(pasteOpener.size(), bracketed.size() - markers));
    sendRaw(std::move(bracketed)); // ends the watch of an earlier paste
    m_pasteWatch = std::move(watch);
}

std::optional<ClaudePasteExpansion::Watch> TerminalInputPath::watchFor(std::string_view text) const {
    if (!expandsCollapsedPastes || !expandsCollapsedPastes() || !ClaudePasteExpansion::isWorthWatching(text))
        return std::nullopt;
    const std::string screen = screenText ? screenText() : std::string();
    ClaudePasteExpansion::Watch watch;
    watch.text = std::string(text);
    for (const ClaudePasteExpansion::Placeholder& placeholder : ClaudePasteExpansion::placeholders(screen))
        watch.knownIDs.insert(placeholder.id);
    watch.lineBreaks = ClaudePasteExpansion::lineBreaks(text);
    watch.deadline = now() + ClaudePasteExpansion::watchDuration;
    return watch;
}

void TerminalInputPath::checkPasteWatch() {
    if (!m_pasteWatch)
        return;
    const bool bracketed = bracketedPasteEnabled && bracketedPasteEnabled();
    if (!bracketed || now() >= m_pasteWatch->deadline) {
        endPasteWatch();
        return;
    }
    const std::string screen = screenText ? screenText() : std::string();
    if (ClaudePasteExpansion::squashed(screen).find(ClaudePasteExpansion::expandHint) == std::string::npos)
        return;
    for (const ClaudePasteExpansion::Placeholder& placeholder : ClaudePasteExpansion::placeholders(screen)) {
        if (m_pasteWatch->knownIDs.count(placeholder.id) || placeholder.lineBreaks != m_pasteWatch->lineBreaks)
            continue;
        const std::string text = m_pasteWatch->text;
        sendRaw(bracketedPaste(text)); // ends the watch
        return;
    }
}

// --- Mouse ----------------------------------------------------------------------------------

std::string TerminalInputPath::mouseButtonPayload(const MouseModes& modes, MouseAction action, std::int64_t row,
                                                  std::int64_t column, Qt::KeyboardModifiers modifiers) {
    if (!modes.trackingMode)
        return {};
    const int mode = *modes.trackingMode;
    if (action == MouseAction::drag && mode != 1002 && mode != 1003)
        return {};
    if (action == MouseAction::motion && mode != 1003)
        return {};

    int code = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        code += 4;
    if (modifiers.testFlag(Qt::AltModifier))
        code += 8;
    if (modifiers.testFlag(Qt::ControlModifier))
        code += 16;
    if (action == MouseAction::drag || action == MouseAction::motion)
        code += 32;
    if (action == MouseAction::motion)
        code |= 3;

    const std::int64_t x = std::max<std::int64_t>(column, 0) + 1;
    const std::int64_t y = std::max<std::int64_t>(row + 1, 1);
    if (modes.sgrCoordinates) {
        return "\x1b[<" + std::to_string(code) + ';' + std::to_string(x) + ';' + std::to_string(y)
            + (action == MouseAction::release ? 'm' : 'M');
    }
    if (action == MouseAction::release)
        code |= 3;
    std::string out = "\x1b[M";
    out += char(code + 32);
    out += char(std::min<std::int64_t>(x, 223) + 32);
    out += char(std::min<std::int64_t>(y, 223) + 32);
    return out;
}

std::string TerminalInputPath::mouseWheelPayload(bool sgrCoordinates, std::int64_t steps, std::int64_t row,
                                                 std::int64_t column) {
    if (steps == 0)
        return {};
    const int button = steps < 0 ? 64 : 65;
    std::string report;
    if (sgrCoordinates) {
        report = "\x1b[<" + std::to_string(button) + ';' + std::to_string(column + 1) + ';' + std::to_string(row + 1) + 'M';
    } else {
        report = "\x1b[M";
        report += char(button + 32);
        report += char(std::min<std::int64_t>(column + 1, 223) + 32);
        report += char(std::min<std::int64_t>(row + 1, 223) + 32);
    }
    return repeatedPerStep(report, steps);
}

TerminalInputPath::WheelDelivery TerminalInputPath::deliverWheel(const WheelContext& context, std::int64_t steps,
                                                                 std::int64_t row, std::int64_t column) {
    if (steps == 0)
        return {};
    if (context.modes.trackingMode)
        return {WheelDelivery::Kind::report, mouseWheelPayload(context.modes.sgrCoordinates, steps, row, column), 0};
    if (!context.alternateScreen) {
        if (context.supportsScrollback)
            return {WheelDelivery::Kind::scrollGrid, {}, steps};
        return {};
    }
    if (!context.alternateScrollEnabled)
        return {};
    return {WheelDelivery::Kind::sendKeys, repeatedPerStep(steps < 0 ? "\x1b[A" : "\x1b[B", steps), 0};
}

} // namespace kelvra
