#pragma once

#include <QObject>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Blocks/ComposerMenu.h"
#include "Completion/CompletionResult.h"
#include "Skills/Skill.h"
#include "SlashCommands/SlashCommand.h"

namespace kelvra {

class CommandHistory;
class CompletionEngine;
class ComposerSession;
class SkillStore;
class SlashCommandStore;

// The state and every decision of the line composer under an idle terminal pane: its text, the
// four popups (slash commands, "#" skills, "@" files, shell completion) and their selections,
// the history walk and ghost suggestion, and what Return sends to the pane's shell. No widget:
// InputEditorView draws it and feeds it edits, keys and drops; tests drive it directly. Created
// by the view with the pane's session, the process-wide history and libraries, which must
// outlive it. Main thread only; every look-up is synchronous.
class InputComposer final : public QObject {
    Q_OBJECT

public:
    // The keys whose meaning depends on the composer's state; the view handles Return itself.
    enum class Key { up, down, right, tab, escape };
    enum class Popup { none, slashCommands, skills, atMention, completions };

    // Rows asked of each library.
    static constexpr std::size_t libraryLimit = 6;

    InputComposer(ComposerSession& session, CommandHistory& history, SlashCommandStore& slashCommands,
                  SkillStore& skills, CompletionEngine& completion, QObject* parent = nullptr);

    // Called after every change of the text.
    std::function<void()> onTypedInput = [] {};
    // Makes the skill usable in the pane's repository and returns the text that mentions it, or
    // none after telling the user why not.
    std::function<std::optional<std::string>(const Skill&)> onAttachSkill = [](const Skill&) {
        return std::optional<std::string>();
    };

    const std::string& text() const { return m_text; }
    // The text typed since the composer last sent a line: keys meant for what that line starts.
    // Empty while it has sent nothing (a draft is not type-ahead).
    std::string textTypedSinceSubmission() const { return m_submitted ? m_text : std::string(); }
    // The text as the user edited it, or as any operation sets it; runs the change reaction
    // (history walk, popup refreshes, onTypedInput) when it differs.
    void setText(std::string text);
    std::string workingDirectory() const;
    ComposerSession& session() const { return m_session; }

    const std::vector<SlashCommand>& slashMatches() const { return m_slashMatches; }
    const std::vector<Skill>& skillMatches() const { return m_skillMatches; }
    const std::optional<CompletionResult>& atMentionResult() const { return m_atMentionResult; }
    const std::optional<CompletionResult>& completionResult() const { return m_completionResult; }
    std::size_t slashSelection() const { return m_slashSelection; }
    std::size_t skillSelection() const { return m_skillSelection; }
    std::size_t atMentionSelection() const { return m_atMentionSelection; }
    std::size_t completionSelection() const { return m_completionSelection; }
    bool completionActive() const { return m_completionActive; }
    std::optional<std::size_t> historyCursor() const { return m_historyCursor; }

    std::optional<SlashCommand> selectedSlashMatch() const;
    std::optional<Skill> selectedSkillMatch() const;
    std::optional<CompletionItem> selectedAtMention() const;
    std::optional<CompletionItem> selectedCompletion() const;
    // The history's ghost continuation of the text, while no popup and no walk is in the way.
    std::optional<std::string> suggestion() const;

    // The popup that shows: the first of slash, skill, "@", completion with rows.
    Popup popup() const;
    // Its rows, header and clamped selection; none while no popup shows.
    std::optional<ComposerMenu> popupMenu() const;
    // A click on a row of the popup: accepts it as Tab does.
    void pickPopupRow(std::size_t row);

    // Up, Down, Right, Tab and Escape; false when the key is passed on to the editor.
    bool handleKey(Key key);
    // Return.
    void submit();
    // Control-C: interrupts the shell's current command.
    void cancelCurrentCommand();

    void acceptSlashCommand(const SlashCommand& command);
    void acceptSkill(const Skill& skill);
    void acceptAtMention(const CompletionItem& item, bool viaReturn);
    void acceptCompletion(const CompletionItem& item, bool viaReturn);
    bool openCompletions();
    bool navigateSlashPopup(bool up);
    bool navigateSkillPopup(bool up);
    bool navigateAtMentionPopup(bool up);
    bool navigateCompletionPopup(bool up);
    bool navigateHistory(bool up);
    // Dropped files as shell words: relative to the working directory inside it, else absolute.
    void insertDroppedPaths(const std::vector<std::string>& paths);

    bool shouldCompleteSlash(const SlashCommand& highlighted);
    // Whether the line calls a known slash command or mentions a skill file.
    bool isAgentPrompt(std::string_view text);

signals:
    // The text changed; the view copies it into its editor unless the editor already shows it.
    void textChanged();
    // Popup rows, selections, the walk or the suggestion may have changed.
    void stateChanged();
    // An operation wants the editor focused.
    void focusRequested();
    // An insertion wants the caret after the new text.
    void caretToEndRequested();

private:
    void refreshSlashMatches();
    void refreshSkillMatches();
    void refreshAtMentions();
    void refreshCompletions();
    void historySyncOnEdit();
    void librariesChanged(bool slash);
    void replaceRange(std::size_t start, std::size_t end, const std::string& with);
    bool dismissPopup();
    // A path as the shell line should hold it: relative inside the working directory, quoted
    // where needed.
    std::string insertablePath(const std::string& absolute) const;

    ComposerSession& m_session;
    CommandHistory& m_history;
    SlashCommandStore& m_slashCommands;
    SkillStore& m_skills;
    CompletionEngine& m_completion;

    std::string m_text;
    bool m_submitted = false;
    std::optional<std::size_t> m_historyCursor;
    std::string m_draftBeforeHistory;
    std::vector<SlashCommand> m_slashMatches;
    std::size_t m_slashSelection = 0;
    bool m_slashPopupDismissed = false;
    std::vector<Skill> m_skillMatches;
    std::size_t m_skillSelection = 0;
    bool m_skillPopupDismissed = false;
    std::optional<CompletionResult> m_atMentionResult;
    std::size_t m_atMentionSelection = 0;
    bool m_atMentionDismissed = false;
    std::optional<CompletionResult> m_completionResult;
    std::size_t m_completionSelection = 0;
    bool m_completionActive = false;
};

} // namespace kelvra
