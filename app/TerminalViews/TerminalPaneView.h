#pragma once

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

#include "TerminalViews/TerminalPaneLayout.h"
#include "core/Uuid.h"

class QLabel;

namespace kelvra {

class AIChatInputBar;
class AltScreenView;
class AppModel;
class CLIAgentSessionTracker;
class CommandPassthroughBar;
class InputEditorView;
class TerminalBlockList;
class TerminalComposerSession;
class TerminalFindBar;
class TerminalFindModel;
class TerminalFindSessionSource;
class TerminalSession;

// The view of one terminal pane: the live grid for a native terminal or a full-screen program,
// otherwise the block list with one input bar under it (the AI chat bar, the passthrough bar or
// the line composer), and the find bar over it while the pane's find is open. Layout and bar
// follow the session's published state; a bar is made when the pane enters its mode and dropped
// when it leaves, so its state starts fresh. The find model belongs to the view and survives the
// switches between layouts. Main thread only; the session must outlive the view.
class TerminalPaneView final : public QWidget {
    Q_OBJECT
public:
    TerminalPaneView(AppModel& app, TerminalSession& session, const Uuid& paneID, bool isPaneFocused,
                     QWidget* parent = nullptr);
    ~TerminalPaneView() override;

    void setPaneFocused(bool focused);
    bool isFindOpen() const;
    // Closes this pane's find, clears its results and gives the keyboard back to the pane.
    void closeFind();

    TerminalPaneLayout::Mode mode() const { return m_mode; }
    std::optional<TerminalPaneLayout::InputBar> inputBar() const { return m_bar; }
    std::int64_t refocusToken() const { return m_refocusToken; }
    TerminalFindModel& findModel() const { return *m_findModel; }
    std::optional<CLIAgent> detectedAgent() const;

    AltScreenView* grid() const { return m_grid; }
    QLabel* gridHint() const { return m_hint; }
    TerminalBlockList* blockList() const { return m_blocks; }
    InputEditorView* composer() const { return m_composer; }
    CommandPassthroughBar* passthroughBar() const { return m_passthrough; }
    AIChatInputBar* aiChatBar() const { return m_aiChat; }
    TerminalFindBar* findBar() const { return m_findBar; }
    // A closed find bar while it fades out; null once it has gone.
    TerminalFindBar* leavingFindBar() const;
    // Files dropped on the block list that no input bar has taken yet.
    const std::optional<QList<QUrl>>& droppedURLs() const { return m_droppedURLs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void followBackgroundOpacity();
    void sync();
    void syncMode();
    void syncBar();
    void syncHint();
    void syncFind();
    void syncInjection();
    void syncDrops();
    void syncComposer();
    void refocus();
    void placeFindBar();
    void watchTracker();
    std::optional<std::string> pendingInjection() const;
    void clearPendingInjection();
    CLIAgentSessionTracker* tracker() const;

    AppModel& m_app;
    TerminalSession& m_session;
    Uuid m_paneID;
    bool m_paneFocused;
    std::int64_t m_refocusToken = 0;
    std::optional<QList<QUrl>> m_droppedURLs;
    std::unique_ptr<TerminalFindModel> m_findModel;
    std::unique_ptr<TerminalFindSessionSource> m_findSource;
    std::unique_ptr<TerminalComposerSession> m_composerSession;
    QPointer<CLIAgentSessionTracker> m_watchedTracker;

    TerminalPaneLayout::Mode m_mode = TerminalPaneLayout::Mode::blocksLayout;
    std::optional<TerminalPaneLayout::InputBar> m_bar;
    bool m_built = false;
    QWidget* m_content;
    AltScreenView* m_grid = nullptr;
    QLabel* m_hint = nullptr;
    TerminalBlockList* m_blocks = nullptr;
    InputEditorView* m_composer = nullptr;
    CommandPassthroughBar* m_passthrough = nullptr;
    AIChatInputBar* m_aiChat = nullptr;
    TerminalFindBar* m_findBar = nullptr;
    // A QWidget pointer: headers that see the find bar only declared must still compile this.
    QPointer<QWidget> m_leavingFindBar;
};

} // namespace kelvra
