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
// slices until the turn's time or size budget is spent; the rest waits for the next turn, and the
// terminal is read only a little ahead of the parsing (a flooding program then waits for the pane,
// not the interface for the program).
//
// Publishing is what costs: each publication lays out and paints the pane afterwards, often for
// longer than a refresh, and a flood that published on every turn would spend most of its time
// drawing frames nobody sees. So the pump watches what the main thread does between its turns
// (its processor time, so that waiting for output is not mistaken for drawing) and publishes again
// only once that work is at most a share of the time since the last publication, and no sooner
// than a refresh while output keeps waiting. A pane that was quiet shows new output in the turn
// that parses it: one keystroke's echo is not held back. Output that catches up too soon after a
// costly publication is published by a turn asked for when it falls due.
//
// Text written into the pane from inside (the inline AI chat) is parsed and published at once,
// unless the child's output still waits: then it waits behind it, in order. Owned by the session,
// which gives it the parse, the publication, the turn request and the read pause.
class TerminalOutputPump final {
public:
    // Every turn costs the event loop a wake-up and a poll of its own: turns of a couple of
    // milliseconds keep that small beside the parsing and still far inside a frame.
    static constexpr std::chrono::microseconds kDefaultTurnBudget{2000};
    // Parsed in slices this big between looks at the clock, and at most this much in one turn.
    static constexpr std::size_t kSliceBytes = 4096;
    static constexpr std::size_t kTurnMaxBytes = 65536;
    // The terminal is read ahead of the parsing by at most about this much.
    static constexpr std::size_t kReadAheadLimit = 256 * 1024;
    // While output keeps waiting, publications are at least this far apart...
    static constexpr std::chrono::milliseconds kPublishInterval{16};
    // ...and the main thread's work outside the parsing since the last one (its layout and paint)
    // takes at most this share of the time between two...
    static constexpr double kDrawingShare = 0.2;
    // ...but they are never further apart than this while output comes, so a flood stays visible
    // when something else keeps the main thread busy.
    static constexpr std::chrono::milliseconds kLongestPublishInterval{250};
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // The main thread's processor time.
    using WorkClock = std::function<std::chrono::nanoseconds()>;

    // All four are required.
    struct Hooks final {
        // Parses bytes (grid and parser); publishes nothing. May call consume() again.
        std::function<void(std::string_view)> parse;
        // Publishes what the parsed bytes changed.
        std::function<void()> publish;
        // Asks for runTurn() on a later turn of the event loop, no sooner than after the delay.
        std::function<void(std::chrono::microseconds)> requestTurn;
        // Pauses (true) or resumes reading the terminal.
        std::function<void(bool)> pauseReading;
    };

    explicit TerminalOutputPump(Hooks hooks);

    // A chunk of the child's output: parsed on a later turn.
    void receive(const QByteArray& chunk);
    // Text written into the pane from inside.
    void consume(std::string_view bytes);
    // One turn: slices parsed within the budget, a publication when one is due, the read pause
    // decided, and another turn asked for while output waits or a publication is owed.
    void runTurn();
    // The child ended: what it wrote is still parsed over the turns that follow, as while it ran
    // (one turn taking all of a read-ahead would hold the main thread), and `then` runs once all
    // of it is published; at once when nothing waits.
    void drainThen(std::function<void()> then);
    // Zero: one slice per turn.
    void setTurnBudget(std::chrono::microseconds budget) { m_turnBudget = budget; }
    // What the publication interval is measured with.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // What the main thread's work between turns is measured with.
    void setWorkClock(WorkClock clock) { m_workClock = std::move(clock); }

private:
    // Parses bytes and, after them, what was consumed while they were parsed.
    void parse(std::string_view bytes);
    void requestTurn();
    void publish();
    // How long after now the next publication is due; zero or less: now.
    std::chrono::nanoseconds publicationDueIn(bool caughtUp) const;
    // Runs what drainThen() was given once nothing waits to be parsed or published.
    void finishDrainIfDone();

    Hooks m_hooks;
    Clock m_clock;
    WorkClock m_workClock;
    struct Publication final {
        std::chrono::steady_clock::time_point at;
        std::chrono::nanoseconds workAt{};
    };
    std::optional<Publication> m_lastPublication;
    // Processor time spent parsing since the last publication.
    std::chrono::nanoseconds m_parseWork{};
    // Something was parsed and not published yet.
    bool m_unpublished = false;
    // The last turn left output waiting.
    bool m_outputWaited = false;
    OutputBacklog m_backlog;
    bool m_turnRequested = false;
    std::optional<std::chrono::steady_clock::time_point> m_deferredTurnAt;
    std::chrono::microseconds m_turnBudget = kDefaultTurnBudget;
    bool m_parsing = false;
    std::string m_consumedWhileParsing;
    std::function<void()> m_afterDrain;
};

} // namespace kelvra
