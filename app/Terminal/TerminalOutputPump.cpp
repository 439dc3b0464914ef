#include "Terminal/TerminalOutputPump.h"

#include <cstdint>
#include <utility>

namespace kelvra {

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
    // Publishing costs about as much again as parsing, per line: the size budget keeps a turn
    // short on a fast machine too.
    const auto deadline = std::chrono::steady_clock::now() + m_turnBudget;
    std::size_t parsed = 0;
    do {
        const std::string_view slice = m_backlog.take(kSliceBytes);
        parsed += slice.size();
        parse(slice);
    } while (!m_backlog.isEmpty() && parsed < kTurnMaxBytes && std::chrono::steady_clock::now() < deadline);
    if (m_backlog.isEmpty() || !m_lastPublication || m_clock() - *m_lastPublication >= kPublishInterval)
        publish();

    m_hooks.pauseReading(m_backlog.size() >= kReadAheadLimit);
    if (!m_backlog.isEmpty())
        requestTurn();
}

void TerminalOutputPump::flush() {
    if (m_backlog.isEmpty())
        return;
    while (!m_backlog.isEmpty())
        parse(m_backlog.take(SIZE_MAX));
    publish();
}

void TerminalOutputPump::parse(std::string_view bytes) {
    m_parsing = true;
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
    m_lastPublication = m_clock();
    m_hooks.publish();
}

void TerminalOutputPump::requestTurn() {
    m_turnRequested = true;
    m_hooks.requestTurn();
}

} // namespace kelvra
