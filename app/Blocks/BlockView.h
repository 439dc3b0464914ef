#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Terminal/Block.h"
#include "Terminal/TerminalFindModel.h"
#include "Theme/Theme.h"

class QHBoxLayout;
class QLabel;
class QMenu;

namespace kelvra {

class SelectableOutputText;
class SpringValue;

// One command block in a terminal pane's block list: a prompt line with the command and, while
// the pointer is over the block or the command runs, its branch, folder, duration and exit
// status; under it the block's output as selectable text, after a note when earlier lines were
// dropped. A rail on the left marks failed (red) and bookmarked (yellow) blocks; hovering fills
// and rims the block and hides its divider. The view keeps only its hover state: everything the
// user asks of the block (copying, re-entering the command, bookmarking) leaves through onAction
// and the block list carries it out. Created and updated by the block list; main thread only.
class BlockView final : public QWidget {
    Q_OBJECT

public:
    enum class BlockAction { copyCommand, copyOutput, copyBoth, reinputCommand, reinputCommandWithSudo, toggleBookmark };

    struct Inputs {
        Theme theme;
        double fontSize = 13;
        bool showDivider = false;
        // The block whose command is still producing output: only its last 500 lines show.
        bool isLive = false;
        std::uint64_t contentGeneration = 0;
        // Below 1: the whole block shows faded (a block read back from a saved session).
        double opacity = 1;
        std::optional<BlockFindHighlights> findHighlights;
        std::function<void()> onOutputInteraction = [] {};
        std::function<void(bool)> onSelectionTrackingChanged = [](bool) {};
        std::function<void(BlockAction)> onAction = [](BlockAction) {};
        // The block as it is now (null once it is gone), for a finished block: its output is
        // read from there when first shown rather than copied.
        std::function<const Block*()> finishedBlock;
    };

    // The most lines a live block shows.
    static constexpr std::size_t liveLineWindow = 500;

    explicit BlockView(QWidget* parent = nullptr);
    ~BlockView() override;

    // The block is read during the call only.
    void apply(const Block& block, const Inputs& inputs);

    // "250ms", "4.3s", "2m 5s".
    static QString formatDuration(double seconds);
    // Finished with an exit code other than 0, 130 (interrupted) and 141 (broken pipe).
    static bool isFailed(const BlockStatus& status);
    // Red for a failed block, else yellow for a bookmarked one, else none.
    static std::optional<QColor> railColor(const Block& block, const Theme& theme);

    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);
    // Jumps the hover animation to its end (pictures, tests).
    void finishAnimations();
    // The menu a secondary click opens; its entries call onAction.
    std::unique_ptr<QMenu> makeContextMenu();
    SelectableOutputText* outputText() const { return m_output; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyHeader(const Block& block);
    void applyMetadata(const Block& block);
    void applyOutput(const Block& block);
    QString attributedCommand(const QString& command, const BlockFindHighlights& highlights) const;
    void updateMetadataVisibility();
    // A colour as this block shows it: faded with the block.
    QColor shown(QColor color) const;

    Inputs m_inputs;
    bool m_running = false;
    bool m_bookmarked = false;
    std::optional<QColor> m_railColor;
    bool m_hovered = false;
    SpringValue* m_hover;
    QLabel* m_glyph;
    QLabel* m_command;
    QWidget* m_metadata;
    QLabel* m_branchIcon;
    QLabel* m_branch;
    QLabel* m_directory;
    QWidget* m_runningDot;
    QLabel* m_duration;
    QLabel* m_exit;
    QLabel* m_cancelled;
    QWidget* m_outputSection;
    QLabel* m_trimmedNote;
    SelectableOutputText* m_output;
};

} // namespace kelvra
