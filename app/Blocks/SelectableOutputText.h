#pragma once

#include <QtCore/QSizeF>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <ranges>
#include <string>
#include <unordered_map>
#include <vector>

#include "Blocks/CopyOnSelectTextView.h"
#include "core/IteratorRange.h"
#include "Terminal/StyledText.h"
#include "Terminal/TerminalFindModel.h"
#include "Theme/Theme.h"

namespace kelvra {

// The output lines of one command block as one read-only, selectable, styled text. Each update
// rebuilds the text only when the line count, the content generation, the font size or the theme
// changed, and then converts only lines it has not converted before (lines are cached by their
// runs, so equal lines share one entry, and each style's format is made once); lines that continue
// the shown ones keep their layouts; lines shown afresh (a finished block of thousands) are kept
// as they came and converted only when drawn, hit or read; find matches are painted over the text; the height for a
// width is measured once per whole-point width until the next rebuild. Nothing is rebuilt or
// repainted while a selection drag is in progress: the first update after it catches up. Created
// and updated by the block view; main thread only.
class SelectableOutputText final : public CopyOnSelectTextView {
    Q_OBJECT

public:
    using LineRange = IteratorRange<std::deque<StyledLine>::const_iterator>;

    // What the block view passes on every update. `lines` is read during apply() only.
    struct Inputs {
        LineRange lines;
        Theme theme;
        double fontSize = 13;
        // Changes whenever the lines change without their count changing (the live block).
        std::uint64_t contentGeneration = 0;
        // How many of the block's lines come before lines[0] (dropped by its cap or a live
        // window): how far the shown lines moved on since the last update.
        std::int64_t firstLineNumber = 0;
        // Below 1: drawn faded.
        double opacity = 1;
        // Index into `lines` → ranges in UTF-16 code units of that line.
        std::map<std::int64_t, std::vector<TerminalFindRange>> findLineRanges;
        std::optional<BlockFindHighlights::OutputPosition> currentFind;
        std::function<void()> onInteractionEnded = [] {};
        std::function<void(bool)> onSelectionTrackingChanged = [](bool) {};
        // Reads a line of `lines` again by its index, for as long as this view shows them; set
        // where they no longer change (a finished block), so that lines shown afresh are read
        // from their owner when first needed instead of being copied.
        std::function<const StyledLine&(std::size_t)> readLine;
    };

    // One line converted for display: its text and the formats of its runs.
    using ConvertedLine = CopyOnSelectTextView::Line;

    explicit SelectableOutputText(QWidget* parent = nullptr);

    void apply(const Inputs& inputs);

    // The size for a proposed width: measured at the width rounded down to a whole point, or the
    // last measured size when no usable width is proposed (none before the first measurement).
    std::optional<QSizeF> sizeThatFits(std::optional<double> proposedWidth) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The size at the width of its longest line.
    QSize sizeHint() const override;

    // The styles of one line's runs against a theme; runs with empty text add nothing.
    static ConvertedLine convert(const StyledLine& line, const Theme& theme, double fontSize);
    // How many lines this view converted so far (the cache's misses).
    std::int64_t conversionCount() const { return m_conversionCount; }

private:
    struct Signature {
        std::size_t lineCount = 0;
        std::uint64_t contentGeneration = 0;
        double fontSize = 0;
        std::string themeID;
        bool operator==(const Signature&) const = default;
    };
    struct FindSignature {
        std::map<std::int64_t, std::vector<TerminalFindRange>> lineRanges;
        std::optional<BlockFindHighlights::OutputPosition> current;
        std::uint64_t contentGeneration = 0;
        std::size_t lineCount = 0;
        bool operator==(const FindSignature&) const = default;
    };
    struct RunsHash {
        std::size_t operator()(const std::vector<StyledRun>& runs) const;
    };
    struct StyleHash {
        std::size_t operator()(const TextStyle& style) const;
    };
    using LineCache = std::unordered_map<std::vector<StyledRun>, ConvertedLine, RunsHash>;
    using CachedLine = LineCache::value_type;
    struct Continuation {
        std::size_t dropFront = 0;
        std::size_t keep = 0;
    };
    // A shown line: the runs a live update continues from (the key of its m_lineCache entry or
    // its copy in m_deferred) and the identifier it came with. The recorder gives a line a fresh
    // identifier whenever its runs change, so a kept line is known by it without reading its text;
    // lines with other identifiers (read back, copied) are compared by their runs.
    struct ShownLine {
        Uuid id;
        const std::vector<StyledRun>* runs = nullptr;
        bool shows(const StyledLine& line) const { return id == line.id || *runs == line.runs; }
    };

    void rebuildStorage(const Inputs& inputs, const Signature& signature);
    // The fewest shown lines to drop at the front after which the shown lines continue into the
    // new ones (a live block's window moved on or its last lines changed), and how many continue.
    // Tried first where the line numbers say the window moved to.
    Continuation continuation(const LineRange& lines, std::int64_t firstLineNumber) const;
    std::size_t keptFrom(std::size_t shift, const LineRange& lines) const;
    const CachedLine& cachedLine(const StyledLine& line);
    // The lines as they came, each converted when the text first needs it.
    void showDeferred(const Inputs& inputs);
    void dropUnshownLines();
    void applyFindHighlights(const Inputs& inputs);

    std::optional<Signature> m_signature;
    std::optional<FindSignature> m_findSignature;
    LineCache m_lineCache;
    std::unordered_map<TextStyle, QTextCharFormat, StyleHash> m_formats;
    // What lines are converted with.
    Theme m_theme;
    double m_fontSize = 13;
    // Copies of the lines last shown afresh, for those not converted yet, unless they are read
    // from their owner.
    std::vector<StyledLine> m_deferred;
    // Each shown line, which a live update continues from. None for lines read from their owner.
    std::vector<ShownLine> m_shown;
    std::int64_t m_firstLineNumber = 0;
    QColor m_findColor;
    QColor m_currentFindColor;
    mutable std::map<int, int> m_heightByWidth;
    mutable std::optional<QSizeF> m_lastMeasuredSize;
    std::int64_t m_conversionCount = 0;
};

} // namespace kelvra
