#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Agents/CLIAgent.h"
#include "Agents/PromptKeystroke.h"
#include "DesignSystem/DropSignal.h"
#include "Input/PassthroughSkillMention.h"
#include "Skills/Skill.h"
#include "Theme/Theme.h"

class QKeyEvent;
class QLabel;
class QMimeData;
class QVBoxLayout;

namespace kelvra {

class ComposerMenuView;
class RawKeyCapture;
class SpringValue;
class TerminalSession;

// The panel shared by the passthrough and AI chat bars: a tinted dot, who has the keyboard, the
// key hints, and a rim and glow in the tint while its key capture holds the keyboard. The key
// capture lies behind the texts, so a click anywhere on the panel gives it the keyboard.
class TerminalKeyBarPanel : public QWidget {
    Q_OBJECT
public:
    TerminalKeyBarPanel(const Theme& theme, double fontSize, QWidget* parent = nullptr);
    ~TerminalKeyBarPanel() override;

    void setPaneFocused(bool focused);
    // Every change asks the key capture to take the keyboard again (when the pane is focused).
    void setRefocusToken(std::int64_t token);
    void setTheme(const Theme& theme);

    bool isKeyFocused() const { return m_keyFocused; }
    // How far the focused look (tinted rim and glow) has come in, 0 to 1.
    double focusAmount() const;
    RawKeyCapture* keyCapture() const { return m_keys; }
    QString labelText() const;
    QLabel* label() const { return m_label; }
    QString hintText() const;

    // The key handler the capture calls; true when the key was used.
    virtual bool handleKey(QKeyEvent* event) = 0;

protected:
    void setTexts(const QString& label, const QString& hint);
    void setTint(const Color& tint);
    void claimKeyboard();
    void applyKeyCapture();
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QRectF panelRect() const;
    // The stack around the row the dot, label and hint sit in; the skill popup goes above it.
    QVBoxLayout* stack() const { return m_stack; }
    const Color& tint() const { return m_tint; }

    Theme m_theme;
    double m_fontSize;

private:
    Color m_tint;
    bool m_paneFocused = false;
    bool m_keyFocused = false;
    std::int64_t m_refocusToken = 0;
    std::int64_t m_focusToken = 0;
    SpringValue* m_focus;
    RawKeyCapture* m_keys;
    QVBoxLayout* m_stack;
    QWidget* m_row;
    QWidget* m_dot;
    QLabel* m_label;
    QLabel* m_hint;
};

// The bar under a terminal pane's blocks while a command or an agent owns the keyboard: it edits
// nothing itself and turns every key, paste, drop, skill mention and queued text into the bytes a
// real terminal would send the program. Created when the pane enters passthrough and dropped when
// it leaves, so its mention state starts fresh each time.
class CommandPassthroughBar final : public TerminalKeyBarPanel {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onTypedInput = [] {};
        std::function<void(const PromptKeystroke&)> onKeystroke = [](const PromptKeystroke&) {};
        std::function<std::string(const std::string&)> resolveInjection = [](const std::string& t) { return t; };
        std::function<std::vector<Skill>(const std::string&)> suggestSkills = [](const std::string&) {
            return std::vector<Skill>{};
        };
        std::function<std::optional<std::string>(const Skill&)> onAttachSkill = [](const Skill&) {
            return std::optional<std::string>();
        };
    };

    CommandPassthroughBar(TerminalSession& session, const Theme& theme, double fontSize, Callbacks callbacks,
                          QWidget* parent = nullptr);

    void setAgent(std::optional<CLIAgent> agent);
    std::optional<CLIAgent> agent() const { return m_agent; }

    // Queued text: resolved, reported (not as typed input) and written once; no Return follows.
    void takeInjectedText(const std::string& text);
    // Types the paths of files dropped here or elsewhere on the pane.
    void insertDroppedPaths(const QList<QUrl>& urls);
    // Writes text the user keyed in elsewhere as typed input (reported to the tracker as such).
    void type(const std::string& text);

    bool handleKey(QKeyEvent* event) override;
    const PassthroughSkillMention& skillMention() const { return m_skillMention; }
    // The skill popup over the status row, shown while the mention has matches.
    ComposerMenuView* skillMenu() const { return m_skillMenu; }
    // A skill chosen in the popup by its row.
    void pickSkill(std::size_t row);
    bool isDropTargeted() const { return m_dropSignal.isTargeted(); }
    DropSignalOverlay* dropOverlay() const { return m_dropSignal.overlay(); }

    // Where pastes come from; the system clipboard unless replaced.
    std::function<const QMimeData*()> clipboard;
    // The text of an image paste; ImagePasteboard's unless replaced.
    std::function<std::optional<QString>(const QMimeData&)> imagePaste;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void syncSkillPopup();
    void setDropTargeted(bool targeted);
    void paste(const std::string& text);
    void write(const std::string& text, bool pasted);
    PassthroughSkillMention::Handlers mentionHandlers();

    TerminalSession& m_session;
    Callbacks m_callbacks;
    std::optional<CLIAgent> m_agent;
    PassthroughSkillMention m_skillMention;
    ComposerMenuView* m_skillMenu;
    QWidget* m_skillSeparator;
    DropSignal m_dropSignal;
};

// The bar under a terminal pane's blocks while the in-terminal AI chat runs: it hands every key
// to the chat, which draws the conversation into the terminal itself.
class AIChatInputBar final : public TerminalKeyBarPanel {
    Q_OBJECT
public:
    AIChatInputBar(TerminalSession& session, const Theme& theme, double fontSize, QWidget* parent = nullptr);
    bool handleKey(QKeyEvent* event) override;

private:
    TerminalSession& m_session;
};

} // namespace kelvra
