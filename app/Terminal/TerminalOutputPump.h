#pragma once

#include <QByteArray>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Terminal/OutputBacklog.h"

namespace kelvra {

// How terminal output reaches a pane's parser without holding the main thread. The child's
// output is parsed on a later turn of the event loop, with every chunk handed over meanwhile, in
// slices until the turn's time or size budget is spent, and published once per turn; the rest
// waits for the next turn, and the terminal is read only a little ahead of the parsing (a
// flooding program then waits for the pane, not the interface for the program). While output
// keeps waiting, a turn publishes only once a display refresh has passed since the last
// publication: each publication rebuilds the visible screen, and a flood would otherwise spend
// most of its time drawing frames nobody sees. The turn that catches up always publishes. Text written
// into the pane from inside (the inline AI chat) is parsed and published at once, unless the
// child's output still waits: then it waits behind it, in order. Owned by the session, which
// gives it the parse, the publication, the turn request and the read pause.
class TerminalOutputPump final {
public:
    static constexpr std::chrono::microseconds kDefaultTurnBudget{500};
    // Parsed in slices this big between looks at the clock, and at most this much in one turn.
    static constexpr std::size_t kSliceBytes = 4096;
    static constexpr std::size_t kTurnMaxBytes = 32768;
    // The terminal is read ahead of the parsing by at most about this much.
    static constexpr std::size_t kReadAheadLimit = 256 * 1024;
    // While output keeps waiting, publications are at least this far apart.
    static constexpr std::chrono::milliseconds kPublishInterval{16};
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // All four are required.
    struct Hooks final {
        // Parses bytes (grid and parser); publishes nothing. May call consume() again.
        std::function<void(std::string_view)> parse;
        // Publishes what the parsed bytes changed.
        std::function<void()> publish;
        // Asks for runTurn() on a later turn of the event loop.
        std::function<void()> requestTurn;
        // Pauses (true) or resumes reading the terminal.
        std::function<void(bool)> pauseReading;
    };

    explicit TerminalOutputPump(Hooks hooks) : m_hooks(std::move(hooks)) {}

    // A chunk of the child's output: parsed on a later turn.
    void receive(const QByteArray& chunk);
    // Text written into the pane from inside.
    void consume(std::string_view bytes);
    // One turn: slices parsed within the budget, one publication, the read pause decided, and
    // another turn asked for while output waits.
    void runTurn();
    // Parses and publishes everything that waits (the child ended: all it wrote comes first).
    void flush();
    // Zero: one slice per turn.
    void setTurnBudget(std::chrono::microseconds budget) { m_turnBudget = budget; }
    // What the publication interval is measured with.
    void setClock(Clock clock) { m_clock = std::move(clock); }

private:
    // Parses bytes and, after them, what was consumed while they were parsed.
    void parse(std::string_view bytes);
    void requestTurn();
    void publish();

    Hooks m_hooks;
    Clock m_clock = [] { return std::chrono::steady_clock::now(); };
    std::optional<std::chrono::steady_clock::time_point> m_lastPublication;
    OutputBacklog m_backlog;
    bool m_turnRequested = false;
    std::chrono::microseconds m_turnBudget = kDefaultTurnBudget;
    bool m_parsing = false;
    std::string m_consumedWhileParsing;
};

} // namespace kelvra
