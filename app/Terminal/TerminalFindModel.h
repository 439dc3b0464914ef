#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "Scheduler/ScheduledTask.h"
#include "Terminal/Block.h"
#include "Terminal/GridEngine.h"
#include "Terminal/TerminalFindLogic.h"
#include "core/Uuid.h"

namespace kelvra {

// What find reads of a pane's session, and the one thing it asks of it (scrolling its grid). The
// pane view implements it over its TerminalSession.
class TerminalFindSource {
public:
    virtual ~TerminalFindSource() = default;

    // True for a native terminal or while a full-screen program shows: search the grid buffer.
    virtual bool showsGrid() const = 0;
    virtual const std::vector<Block>& blocks() const = 0;
    virtual const std::optional<Block>& currentBlock() const = 0;
    virtual std::int64_t rows() const = 0;
    virtual GridEngine& grid() = 0;
    // Republishes the grid frame after find scrolled the viewport.
    virtual void publishGridIfChanged() = 0;
    // The object whose destruction makes a pending refresh do nothing (the session); may be null.
    virtual QObject* lifetimeObject() { return nullptr; }
};

// Highlight ranges of one block, in UTF-16 code units of the command line and of each output
// line's plain text.
struct BlockFindHighlights final {
    struct OutputPosition final {
        std::int64_t line = 0;
        TerminalFindRange range;
        bool operator==(const OutputPosition&) const = default;
    };

    std::vector<TerminalFindRange> commandRanges;
    std::optional<TerminalFindRange> currentCommandRange;
    std::map<std::int64_t, std::vector<TerminalFindRange>> outputLineRanges;
    std::optional<OutputPosition> currentOutput;

    bool operator==(const BlockFindHighlights&) const = default;
};

// One match span on a viewport row of the grid.
struct RowFindSpan final {
    TerminalColumnSpan span;
    bool isCurrent = false;
    bool operator==(const RowFindSpan&) const = default;
};

// Find in one terminal pane: holds the query, finds every occurrence in what the pane shows
// (command blocks, or the grid with its scrollback), keeps one occurrence current across
// refreshes, and tells the views what to highlight and where to scroll. Owned by the pane view;
// main thread only. The find bar binds to query and caseSensitive and shows counterText. Its
// debounced refresh runs on the scheduler it is given (the event loop's by default).
class TerminalFindModel final : public QObject {
    Q_OBJECT

public:
    static constexpr std::size_t maxMatches = 2000;
    static constexpr std::chrono::milliseconds debounce{200};

    struct CommandMatch final {
        Uuid blockID;
        TerminalFindRange range;
        bool operator==(const CommandMatch&) const = default;
    };
    struct OutputMatch final {
        Uuid blockID;
        std::int64_t line = 0;
        TerminalFindRange range;
        bool operator==(const OutputMatch&) const = default;
    };
    struct GridMatch final {
        std::int64_t row = 0; // absolute buffer row
        TerminalColumnSpan columns;
        bool operator==(const GridMatch&) const = default;
    };
    using Match = std::variant<CommandMatch, OutputMatch, GridMatch>;

    struct RevealBlock final {
        Uuid blockID;
        bool operator==(const RevealBlock&) const = default;
    };
    struct RevealGridRow final {
        std::int64_t row = 0;
        bool operator==(const RevealGridRow&) const = default;
    };
    struct RevealLiveBlock final {
        bool operator==(const RevealLiveBlock&) const = default;
    };
    using RevealTarget = std::variant<RevealBlock, RevealGridRow, RevealLiveBlock>;

    explicit TerminalFindModel(QObject* parent = nullptr);
    explicit TerminalFindModel(std::shared_ptr<Scheduler> scheduler, QObject* parent = nullptr);
    ~TerminalFindModel() override;

    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool caseSensitive);
    const std::vector<Match>& matches() const { return m_matches; }
    std::int64_t currentIndex() const { return m_currentIndex; }
    std::int64_t revealToken() const { return m_revealToken; }
    const std::optional<RevealTarget>& revealTarget() const { return m_revealTarget; }
    bool searchesGrid() const { return m_searchesGrid; }
    bool hasPendingRefresh() const { return m_pendingRefresh.isPending(); }

    // "3/17"; "0/0" without matches.
    QString counterText() const;

    void refresh(TerminalFindSource& source);
    // refresh after 0.2 s of quiet (a newer call replaces the pending one), then reveal when asked.
    void refreshSoon(TerminalFindSource& source, bool thenReveal);
    void revealCurrent(TerminalFindSource& source);
    // Moves the current match by `step` with wrap-around and reveals it (+1 next, -1 previous).
    void advance(std::int64_t step, TerminalFindSource& source);
    // Cancels a pending refresh and drops every result; the query and the options stay.
    void clear();

    std::optional<BlockFindHighlights> highlights(const Uuid& blockID) const;
    // Viewport row (0 = top of the viewport) -> the match spans on it.
    std::map<std::int64_t, std::vector<RowFindSpan>> gridRowSpans(std::int64_t viewportTop, std::int64_t rows) const;

signals:
    void queryChanged();
    void caseSensitiveChanged();
    void matchesChanged();
    void currentIndexChanged();
    // A match was revealed: views scroll to revealTarget().
    void revealTokenChanged();

private:
    void appendBlockMatches(const Block& block, std::vector<Match>& matches,
                            std::map<Uuid, BlockFindHighlights>& highlights) const;
    void markCurrent();
    void reveal(TerminalFindSource& source);
    void setCurrentIndex(std::int64_t index);

    QString m_query;
    bool m_caseSensitive = false;
    std::vector<Match> m_matches;
    std::int64_t m_currentIndex = 0;
    std::int64_t m_revealToken = 0;
    std::optional<RevealTarget> m_revealTarget;
    bool m_searchesGrid = false;
    std::map<Uuid, BlockFindHighlights> m_highlightsByBlock;
    std::map<std::int64_t, std::vector<std::pair<TerminalColumnSpan, std::int64_t>>> m_gridMatchesByRow;
    ScheduledTask m_pendingRefresh;
};

} // namespace kelvra
