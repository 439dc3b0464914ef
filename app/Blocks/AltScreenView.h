#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QUrl>
#include <QWidget>

#include "Agents/CLIAgent.h"
#include "Agents/PromptKeystroke.h"
#include "DesignSystem/DropSignal.h"
#include "Input/PassthroughSkillMention.h"
#include "Scheduler/Scheduler.h"
#include "Terminal/TerminalCellMetrics.h"
#include "Terminal/TerminalFindModel.h"
#include "Terminal/TerminalLinkGrid.h"
#include "Terminal/TerminalOutputText.h"
#include "Theme/Theme.h"

class QAbstractButton;
class QKeyEvent;
class QMimeData;

namespace kelvra {

class ComposerMenuView;
class DropSignalOverlay;
class GridCanvas;
class GridSelectionOverlay;
class RawKeyCapture;
class TerminalSession;

// A terminal pane's live character grid: the screen of a full-screen program, or the whole
// terminal of a native pane. Draws the session's grid frame through one canvas, lays the mouse
// layer over it, hands keys to the grid key handler and offers a jump back to the live bottom
// while scrollback shows, and the skill popup while an agent's "#" mention has matches. Created by the pane view for as long as the pane shows the grid; the
// session outlives it.
class AltScreenView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double horizontalInset = 12;

    struct Callbacks {
        std::function<void()> onTypedInput = [] {};
        std::function<void(const PromptKeystroke&)> onKeystroke = [](const PromptKeystroke&) {};
        std::function<void(const QUrl&, Qt::KeyboardModifiers)> onOpenLink;
        // Skills matching a mention query, and the mention text for one (none: cannot attach).
        std::function<std::vector<Skill>(const std::string&)> suggestSkills;
        std::function<std::optional<std::string>(const Skill&)> onAttachSkill;
    };

    AltScreenView(TerminalSession& session, const Theme& theme, double fontSize, Callbacks callbacks,
                  std::shared_ptr<Scheduler> scheduler = Scheduler::eventLoop(), QWidget* parent = nullptr);
    ~AltScreenView() override;

    // Columns and rows for an area: never below 2 either way.
    static std::pair<int, int> gridSize(QSizeF area, TerminalCellMetrics::CellSize cell);

    void setTheme(const Theme& theme);
    void setPaneFocused(bool focused);
    void setRefocusToken(std::int64_t token);
    // The agent command line running in the pane, none when there is none: skill mentions are
    // offered only to an agent, and a paste without bracketed paste keeps its lines in its prompt.
    void setAgent(std::optional<CLIAgent> agent);
    void setFindSpans(std::map<std::int64_t, std::vector<RowFindSpan>> spans);

    // Inserts text as if typed: reported to the agent tracker, bracketed when the program asked.
    void deliverTypedText(const std::string& text);

    // Types the paths of dropped files: relative inside the working directory, absolute outside,
    // quoted when needed, separated and followed by one space.
    void insertDroppedPaths(const QList<QUrl>& urls);

    // The key handler the key capture calls; public for the pane's own routing.
    bool handleKey(QKeyEvent* event);

    const std::optional<GridSelection>& selection() const { return m_selection; }
    std::int64_t keyboardClaimToken() const { return m_keyboardClaimToken; }
    GridCanvas* canvas() const { return m_canvas; }
    QAbstractButton* jumpToBottomButton() const { return m_jump; }
    RawKeyCapture* keyCapture() const { return m_keys; }
    // The skill popup (shown while the mention has matches) and the menu inside it.
    QWidget* skillPopup() const { return m_skillPopup; }
    ComposerMenuView* skillMenu() const { return m_skillMenu; }
    // The drop signal, once a file drag has been over the view.
    DropSignalOverlay* dropOverlay() const { return m_dropSignal.overlay(); }
    bool isDropTargeted() const { return m_dropSignal.isTargeted(); }

    // Where copies go and pastes come from; the system clipboard unless replaced.
    std::function<void(const QString&)> copyText;
    std::function<const QMimeData*()> clipboard;
    // The text of an image paste; ImagePasteboard's unless replaced.
    std::function<std::optional<QString>(const QMimeData&)> imagePaste;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void applyOverlay();
    void applyKeyCapture();
    void syncJumpControl();
    void syncSkillPopup();
    void pickSkill(std::size_t row);
    void setDropTargeted(bool targeted);
    PassthroughSkillMention::Handlers mentionHandlers();
    TerminalCellMetrics::CellSize cellSize() const;

    TerminalSession& m_session;
    std::shared_ptr<const Theme> m_theme;
    double m_fontSize;
    Callbacks m_callbacks;
    bool m_paneFocused = false;
    std::optional<CLIAgent> m_agent;
    std::int64_t m_refocusToken = 0;
    std::int64_t m_keyboardClaimToken = 0;
    std::optional<std::pair<int, int>> m_sentSize;
    std::map<std::int64_t, std::vector<RowFindSpan>> m_findSpans;
    std::optional<GridSelection> m_selection;
    std::optional<GridLink> m_hoveredLink;
    PassthroughSkillMention m_skillMention;

    RawKeyCapture* m_keys = nullptr;
    GridCanvas* m_canvas = nullptr;
    GridSelectionOverlay* m_overlay = nullptr;
    QAbstractButton* m_jump = nullptr;
    QWidget* m_skillPopup = nullptr;
    ComposerMenuView* m_skillMenu = nullptr;
    DropSignal m_dropSignal;
};

} // namespace kelvra
