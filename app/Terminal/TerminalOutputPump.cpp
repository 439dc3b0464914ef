#include "Terminal/TerminalOutputPump.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <utility>

namespace kelvra {

namespace {

std::chrono::nanoseconds threadProcessorTime() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace

TerminalOutputPump::TerminalOutputPump(Hooks hooks)
    : m_hooks(std::move(hooks)), m_clock([] { return std::chrono::steady_clock::now(); }),
      m_workClock(threadProcessorTime) {}

void TerminalOutputPump::receive(const QByteArray& chunk) {
    m_backlog.append(chunk);
    if (!m_turnRequested)
        requestTurn();
}

void TerminalOutputPump::consume(std::string_view bytes) {
    if (m_parsing) {
        m_consumedWhileParsing.append(bytes);
        return;
    }
    if (!m_backlog.isEmpty()) {
        m_backlog.append(QByteArray(bytes.data(), qsizetype(bytes.size())));
        return;
    }
    parse(bytes);
    publish();
}

void TerminalOutputPump::runTurn() {
    m_turnRequested = false;
    // A turn owed a publication (output waited at the end of the last one, or was left
    // unpublished) spaces it after the last; otherwise the pane was quiet and shows at once.
    const bool spaced = m_unpublished || m_outputWaited;
    if (m_backlog.isEmpty() && !m_unpublished) {
        m_outputWaited = false;
        m_hooks.pauseReading(false);
        finishDrainIfDone();
        return; // asked for twice; the earlier turn took everything
    }
    // Publishing costs about as much again as parsing, per line: the size budget keeps a turn
    // short on a fast machine too.
    const auto deadline = std::chrono::steady_clock::now() + m_turnBudget;
    const std::chrono::nanoseconds workBefore = m_workClock();
    std::size_t parsed = 0;
    while (!m_backlog.isEmpty()) {
        const std::string_view slice = m_backlog.take(kSliceBytes);
        parsed += slice.size();
        parse(slice);
        if (parsed >= kTurnMaxBytes || std::chrono::steady_clock::now() >= deadline)
            break;
    }
    m_parseWork += m_workClock() - workBefore;

    const bool caughtUp = m_backlog.isEmpty();
    const std::chrono::nanoseconds dueIn = spaced ? publicationDueIn(caughtUp) : std::chrono::nanoseconds::zero();
    if (dueIn <= std::chrono::nanoseconds::zero()) {
        publish();
    } else if (caughtUp) {
        // Nothing waits to be parsed: the publication comes when it falls due.
        const auto now = m_clock();
        const auto at = now + dueIn;
        if (!m_deferredTurnAt || at < *m_deferredTurnAt || *m_deferredTurnAt <= now) {
            m_deferredTurnAt = at;
            m_hooks.requestTurn(std::chrono::ceil<std::chrono::microseconds>(dueIn));
        }
    }

    m_hooks.pauseReading(m_backlog.size() >= kReadAheadLimit);
    m_outputWaited = !m_backlog.isEmpty();
    if (m_outputWaited)
        requestTurn();
    finishDrainIfDone();
}

std::chrono::nanoseconds TerminalOutputPump::publicationDueIn(bool caughtUp) const {
    if (!m_lastPublication)
        return std::chrono::nanoseconds::zero();
    const std::chrono::nanoseconds elapsed = m_clock() - m_lastPublication->at;
    const std::chrono::nanoseconds drawing =
        std::max(std::chrono::nanoseconds::zero(), m_workClock() - m_lastPublication->workAt - m_parseWork);
    auto spacing = std::chrono::nanoseconds(std::int64_t(double(drawing.count()) / kDrawingShare));
    if (!caughtUp)
        spacing = std::max<std::chrono::nanoseconds>(spacing, kPublishInterval);
    spacing = std::min<std::chrono::nanoseconds>(spacing, kLongestPublishInterval);
    return spacing - elapsed;
}

void TerminalOutputPump::drainThen(std::function<void()> then) {
    m_afterDrain = std::move(then);
    finishDrainIfDone();
}

void TerminalOutputPump::finishDrainIfDone() {
    // Last: the hook may end the pump's owner.
    if (m_afterDrain && m_backlog.isEmpty() && !m_unpublished)
        std::exchange(m_afterDrain, nullptr)();
}

void TerminalOutputPump::parse(std::string_view bytes) {
    m_parsing = true;
    m_unpublished = true;
    std::string consumed;
    while (true) {
        m_hooks.parse(bytes);
        if (m_consumedWhileParsing.empty())
            break;
        consumed = std::exchange(m_consumedWhileParsing, std::string());
        bytes = consumed;
    }
    m_parsing = false;
}

void TerminalOutputPump::publish() {
    // What the main thread does from here on, apart from parsing, is charged to this publication.
    m_lastPublication = Publication{m_clock(), m_workClock()};
    m_parseWork = {};
    m_unpublished = false;
    m_deferredTurnAt.reset();
    m_hooks.publish();
}

void TerminalOutputPump::requestTurn() {
    m_turnRequested = true;
    m_hooks.requestTurn(std::chrono::microseconds::zero());
}

} // namespace kelvra
