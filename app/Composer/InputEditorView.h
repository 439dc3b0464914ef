#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Scheduler/Scheduler.h"
#include "Skills/Skill.h"
#include "Theme/Theme.h"

namespace kelvra {

class CommandHistory;
class CompletionEngine;
class ComposerMenuView;
class ComposerSession;
class ComposerTextEdit;
class DropSignalOverlay;
class InputComposer;
class SkillStore;
class SlashCommandStore;
class SpringValue;

// The line composer under an idle terminal pane, as the user sees it: a card holding the popup
// of the moment above the input row (prompt glyph, editor with its ghost suggestion, git branch),
// a focus rim and glow, and the file drop target. It owns the composer's state machine
// (InputComposer) and only draws it and feeds it keys, drops and injected text. It takes the
// keyboard when its pane becomes the focused pane (unless the pane's find bar is open), retrying
// for an editor that cannot take focus yet. Created by the terminal pane view while its shell is
// idle and dropped when a command or an agent starts; main thread only.
class InputEditorView final : public QWidget {
    Q_OBJECT

public:
    // What the pane gives the composer besides its session, history and libraries; applied again
    // whenever one of them changes.
    struct Inputs {
        Theme theme;
        double fontSize = 13;
        bool isPaneFocused = false;
        bool isFindOpen = false;
        // Text the application places into the composer, replacing what was typed; cleared
        // through clearInjectedText once taken.
        std::optional<QString> injectedText;
        std::function<void()> clearInjectedText = [] {};
        // Files dropped elsewhere on the pane; cleared through clearForwardedDrops before they
        // are inserted.
        std::optional<QList<QUrl>> forwardedDropURLs;
        std::function<void()> clearForwardedDrops = [] {};
        std::function<void()> onTypedInput = [] {};
        std::function<std::optional<std::string>(const Skill&)> onAttachSkill = [](const Skill&) {
            return std::optional<std::string>();
        };
    };

    // The delay of the last of the three focus attempts.
    static constexpr std::chrono::milliseconds kLateFocusDelay{150};

    InputEditorView(ComposerSession& session, CommandHistory& history, SlashCommandStore& slashCommands,
                    SkillStore& skills, CompletionEngine& completion, QWidget* parent = nullptr,
                    std::shared_ptr<Scheduler> scheduler = Scheduler::eventLoop());
    ~InputEditorView() override;

    void apply(const Inputs& inputs);

    InputComposer& composer() const { return *m_composer; }
    ComposerTextEdit* editor() const { return m_editor; }
    ComposerMenuView* popupView() const { return m_menuView; }
    bool isDropTargeted() const { return m_dropTargeted; }
    // Ends the focus and drop animations (pictures, tests).
    void finishAnimations();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncEditorText();
    void syncPopup();
    void syncBranch();
    void restartFocusTask();
    void attemptFocus(std::uint64_t generation);
    void setDropTargeted(bool targeted);
    void takeInjections();

    std::shared_ptr<Scheduler> m_scheduler;
    InputComposer* m_composer;
    Inputs m_inputs;
    QWidget* m_popup;
    ComposerMenuView* m_menuView;
    QWidget* m_separator;
    QWidget* m_glyph;
    ComposerTextEdit* m_editor;
    QWidget* m_branch;
    DropSignalOverlay* m_dropOverlay = nullptr;
    SpringValue* m_focus;
    bool m_dropTargeted = false;
    bool m_syncingText = false;
    bool m_takingInjections = false;
    std::optional<bool> m_focusKey;
    std::uint64_t m_focusGeneration = 0;
    std::vector<Scheduler::Handle> m_focusHandles;
};

} // namespace kelvra
