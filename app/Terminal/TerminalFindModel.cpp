#include "Terminal/TerminalFindModel.h"

#include <algorithm>

namespace kelvra {

TerminalFindModel::TerminalFindModel(QObject* parent) : TerminalFindModel(Scheduler::eventLoop(), parent) {}

TerminalFindModel::TerminalFindModel(std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : QObject(parent), m_pendingRefresh(std::move(scheduler)) {}

TerminalFindModel::~TerminalFindModel() = default;

void TerminalFindModel::setQuery(const QString& query) {
    m_query = query;
    emit queryChanged();
}

void TerminalFindModel::setCaseSensitive(bool caseSensitive) {
    m_caseSensitive = caseSensitive;
    emit caseSensitiveChanged();
}

QString TerminalFindModel::counterText() const {
    if (m_matches.empty())
        return QStringLiteral("0/0");
    return QStringLiteral("%1/%2").arg(m_currentIndex + 1).arg(m_matches.size());
}

void TerminalFindModel::setCurrentIndex(std::int64_t index) {
    m_currentIndex = index;
    emit currentIndexChanged();
}

void TerminalFindModel::appendBlockMatches(const Block& block, std::vector<Match>& matches,
                                           std::map<Uuid, BlockFindHighlights>& highlights) const {
    BlockFindHighlights entry;
    const QString command = QString::fromStdString(block.command);
    for (const TerminalFindRange& range : TerminalFindLogic::ranges(m_query, command, m_caseSensitive)) {
        if (matches.size() >= maxMatches)
            break;
        entry.commandRanges.push_back(range);
        matches.push_back(CommandMatch{block.id, range});
    }
    for (std::size_t i = 0; i < block.outputLines.size() && matches.size() < maxMatches; ++i) {
        const QString text = QString::fromStdString(block.outputLines[i].plainText());
        std::vector<TerminalFindRange> kept;
        for (const TerminalFindRange& range : TerminalFindLogic::ranges(m_query, text, m_caseSensitive)) {
            if (matches.size() >= maxMatches)
                break;
            kept.push_back(range);
            matches.push_back(OutputMatch{block.id, std::int64_t(i), range});
        }
        if (!kept.empty())
            entry.outputLineRanges[std::int64_t(i)] = std::move(kept);
    }
    if (!entry.commandRanges.empty() || !entry.outputLineRanges.empty())
        highlights[block.id] = std::move(entry);
}

void TerminalFindModel::refresh(TerminalFindSource& source) {
    m_pendingRefresh.cancel();
    std::optional<Match> previous;
    if (m_currentIndex >= 0 && m_currentIndex < std::int64_t(m_matches.size()))
        previous = m_matches[std::size_t(m_currentIndex)];

    std::vector<Match> matches;
    std::map<Uuid, BlockFindHighlights> highlights;
    std::map<std::int64_t, std::vector<std::pair<TerminalColumnSpan, std::int64_t>>> gridRows;
    m_searchesGrid = source.showsGrid();

    if (m_query.trimmed().isEmpty()) {
        m_matches.clear();
        emit matchesChanged();
        m_highlightsByBlock.clear();
        m_gridMatchesByRow.clear();
        setCurrentIndex(0);
        return;
    }

    if (m_searchesGrid) {
        const GridBufferSnapshot snapshot = source.grid().bufferSnapshot();
        const std::string query = m_query.toStdString();
        bool full = false;
        for (std::size_t row = 0; row < snapshot.lines.size() && !full; ++row) {
            for (const TerminalColumnSpan& span : TerminalFindLogic::columnSpans(query, snapshot.lines[row], m_caseSensitive)) {
                if (matches.size() >= maxMatches) {
                    full = true;
                    break;
                }
                gridRows[std::int64_t(row)].emplace_back(span, std::int64_t(matches.size()));
                matches.push_back(GridMatch{std::int64_t(row), span});
            }
        }
    } else {
        for (const Block& block : source.blocks()) {
            if (matches.size() >= maxMatches)
                break;
            appendBlockMatches(block, matches, highlights);
        }
        if (matches.size() < maxMatches && source.currentBlock())
            appendBlockMatches(*source.currentBlock(), matches, highlights);
    }

    m_matches = std::move(matches);
    emit matchesChanged();
    m_highlightsByBlock = std::move(highlights);
    m_gridMatchesByRow = std::move(gridRows);

    std::int64_t index = -1;
    if (previous) {
        const auto found = std::find(m_matches.begin(), m_matches.end(), *previous);
        if (found != m_matches.end())
            index = std::int64_t(found - m_matches.begin());
    }
    if (index < 0)
        index = std::max<std::int64_t>(std::min<std::int64_t>(m_currentIndex, std::int64_t(m_matches.size()) - 1), 0);
    setCurrentIndex(index);
    markCurrent();
}

void TerminalFindModel::refreshSoon(TerminalFindSource& source, bool thenReveal) {
    const bool guarded = source.lifetimeObject() != nullptr;
    const QPointer<QObject> lifetime = source.lifetimeObject();
    TerminalFindSource* target = &source;
    m_pendingRefresh.start(debounce, [this, guarded, lifetime, target, thenReveal] {
        if (guarded && !lifetime)
            return;
        refresh(*target);
        if (thenReveal)
            revealCurrent(*target);
    });
}

void TerminalFindModel::revealCurrent(TerminalFindSource& source) {
    if (m_currentIndex >= 0 && m_currentIndex < std::int64_t(m_matches.size()))
        reveal(source);
}

void TerminalFindModel::advance(std::int64_t step, TerminalFindSource& source) {
    if (m_matches.empty())
        return;
    const auto count = std::int64_t(m_matches.size());
    setCurrentIndex((((m_currentIndex + step) % count) + count) % count);
    markCurrent();
    reveal(source);
}

void TerminalFindModel::clear() {
    m_pendingRefresh.cancel();
    m_matches.clear();
    emit matchesChanged();
    setCurrentIndex(0);
    m_highlightsByBlock.clear();
    m_gridMatchesByRow.clear();
    m_revealTarget.reset();
}

void TerminalFindModel::markCurrent() {
    for (auto& [id, entry] : m_highlightsByBlock) {
        entry.currentCommandRange.reset();
        entry.currentOutput.reset();
    }
    if (m_currentIndex < 0 || m_currentIndex >= std::int64_t(m_matches.size()))
        return;
    const Match& match = m_matches[std::size_t(m_currentIndex)];
    if (const auto* command = std::get_if<CommandMatch>(&match)) {
        if (auto found = m_highlightsByBlock.find(command->blockID); found != m_highlightsByBlock.end())
            found->second.currentCommandRange = command->range;
    } else if (const auto* output = std::get_if<OutputMatch>(&match)) {
        if (auto found = m_highlightsByBlock.find(output->blockID); found != m_highlightsByBlock.end())
            found->second.currentOutput = BlockFindHighlights::OutputPosition{output->line, output->range};
    }
}

void TerminalFindModel::reveal(TerminalFindSource& source) {
    const Match& match = m_matches[std::size_t(m_currentIndex)];
    if (const auto* grid = std::get_if<GridMatch>(&match)) {
        const std::int64_t half = std::max<std::int64_t>(source.rows(), 1) / 2;
        source.grid().scrollViewportToAbsoluteRow(std::max<std::int64_t>(0, grid->row - half));
        source.publishGridIfChanged();
        m_revealTarget = RevealGridRow{grid->row};
    } else {
        const Uuid blockID = std::holds_alternative<CommandMatch>(match) ? std::get<CommandMatch>(match).blockID
                                                                         : std::get<OutputMatch>(match).blockID;
        if (source.currentBlock() && source.currentBlock()->id == blockID)
            m_revealTarget = RevealLiveBlock{};
        else
            m_revealTarget = RevealBlock{blockID};
    }
    ++m_revealToken;
    emit revealTokenChanged();
}

std::optional<BlockFindHighlights> TerminalFindModel::highlights(const Uuid& blockID) const {
    const auto found = m_highlightsByBlock.find(blockID);
    if (found == m_highlightsByBlock.end())
        return std::nullopt;
    return found->second;
}

std::map<std::int64_t, std::vector<RowFindSpan>> TerminalFindModel::gridRowSpans(std::int64_t viewportTop,
                                                                                  std::int64_t rows) const {
    std::map<std::int64_t, std::vector<RowFindSpan>> spans;
    if (!m_searchesGrid || m_gridMatchesByRow.empty() || rows < 1)
        return spans;
    for (std::int64_t i = 0; i < rows; ++i) {
        const auto found = m_gridMatchesByRow.find(viewportTop + i);
        if (found == m_gridMatchesByRow.end())
            continue;
        std::vector<RowFindSpan>& row = spans[i];
        for (const auto& [span, index] : found->second)
            row.push_back(RowFindSpan{span, index == m_currentIndex});
    }
    return spans;
}

} // namespace kelvra

#include "moc_TerminalFindModel.cpp"
