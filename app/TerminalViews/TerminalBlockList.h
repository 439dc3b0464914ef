#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

#include "Blocks/BlockView.h"
#include "DesignSystem/DropSignal.h"
#include "Terminal/TerminalFindModel.h"
#include "core/Uuid.h"

class QPropertyAnimation;
class QScrollArea;

namespace kelvra {

class AppModel;
class TerminalSession;

// The growing part of a terminal pane in the blocks layout: the session's finished blocks and the
// running one in a scroll area, the restored-session divider, the working-directory pill under
// them and the file drop target. It follows new blocks and new output, centres revealed find
// matches, sizes the session's terminal from its viewport and carries out the blocks' actions.
// Items keep their identity (the block id, or the running block), so a new block or new output
// touches only the views that changed.
class TerminalBlockList final : public QWidget {
    Q_OBJECT
public:
    enum class Anchor { top, center, bottom };

    struct Host {
        std::function<bool()> isFindOpen = [] { return false; };
        // An interaction with a block's output: the pane takes the keyboard back.
        std::function<void()> onOutputInteraction = [] {};
        std::function<void(const QList<QUrl>&)> onDroppedFiles = [](const QList<QUrl>&) {};
    };

    TerminalBlockList(AppModel& app, TerminalSession& session, const Uuid& paneID, TerminalFindModel& findModel,
                      Host host, QWidget* parent = nullptr);
    ~TerminalBlockList() override;

    // Sizes the session's terminal for a viewport: 24 points of inset across, never below 2.
    void resizePTY(QSizeF viewport);
    void handle(BlockView::BlockAction action, const Block& block);
    // Scrolls the running block, else the last block, to the bottom; nothing while a selection
    // is dragged.
    void scrollToBottom(bool animated);
    void scrollIntoView(QWidget* item, Anchor anchor, bool animated);

    QScrollArea* scrollArea() const { return m_scroll; }
    // The glide of the scroll bar toward an item (a new block, a revealed match).
    QPropertyAnimation* scrollAnimation() const { return m_scrollAnimation; }
    // The view of a finished block; null when not shown or still stood in for (far from the
    // viewport).
    BlockView* blockView(const Uuid& id) const;
    // The view of a finished block, made now when it was stood in for.
    BlockView* materialize(const Uuid& id);
    // How many of the last finished blocks are always made as views.
    static constexpr std::size_t kMaterializedTail = 8;
    BlockView* currentBlockView() const { return m_current; }
    QWidget* restoredDivider() const { return m_divider; }
    QWidget* workingDirectoryPill() const { return m_pill; }
    bool isSelectingBlockOutput() const { return m_selecting; }
    QSizeF viewportSize() const { return m_viewport; }
    bool isDropTargeted() const { return m_dropSignal.isTargeted(); }

    // Where copies go; the system clipboard unless replaced.
    std::function<void(const QString&)> copyText;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    BlockView* newBlockView();
    BlockView* makeView(const Block& block);
    int estimatedHeight(const Block& block);
    // Makes the views of the stood-in blocks within a viewport's height of the one shown.
    void materializeVisible();
    void applyBlock(BlockView* view, const Block& block, bool live);
    // The list rebuilt on a later turn, once for every block that started or ended meanwhile;
    // `appended`: a finished block joined the list, which then glides to its end.
    void scheduleRebuild(bool appended);
    // The running block brought up to date on a later turn, once for everything that changed it.
    void scheduleCurrentRefresh();
    void refreshCurrent();
    void refreshHighlights();
    void refreshAll();
    void layoutContent();
    void reveal();
    void setDropTargeted(bool targeted);
    BlockView::Inputs inputsFor(const Block& block, bool live);

    AppModel& m_app;
    TerminalSession& m_session;
    Uuid m_paneID;
    TerminalFindModel& m_findModel;
    Host m_host;
    QScrollArea* m_scroll;
    QWidget* m_content;
    QWidget* m_divider;
    QWidget* m_pill;
    DropSignal m_dropSignal;
    std::map<Uuid, BlockView*> m_views;
    std::map<Uuid, QWidget*> m_placeholders;
    struct Estimate {
        double fontSize = 0;
        int width = 0;
        int header = 0;
        int line = 0;
    };
    std::optional<Estimate> m_estimate;
    bool m_materializing = false;
    bool m_positioned = false;
    std::map<Uuid, std::optional<BlockFindHighlights>> m_appliedHighlights;
    BlockView* m_current = nullptr;
    // The running block m_current shows.
    Uuid m_currentID;
    // m_current's layouts have measured what it shows.
    bool m_currentMeasured = false;
    QPropertyAnimation* m_scrollAnimation;
    QSizeF m_viewport;
    double m_fontSize;
    bool m_selecting = false;
    bool m_outputPending = false;
    bool m_rebuildPending = false;
    bool m_appendPending = false;
    // The list was last brought to its end and nothing has moved it since.
    bool m_followingEnd = false;
    bool m_movingList = false;
    bool m_layoutPending = false;
    bool m_ptyResizePending = false;
};

} // namespace kelvra
