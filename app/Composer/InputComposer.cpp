#include "Composer/InputComposer.h"

#include <algorithm>
#include <utility>

#include "Completion/CommandHistory.h"
#include "Completion/CompletionEngine.h"
#include "Composer/BareShellPromptRouting.h"
#include "Composer/ComposerSession.h"
#include "Skills/SkillStore.h"
#include "SlashCommands/SlashCommandInvocation.h"
#include "SlashCommands/SlashCommandStore.h"
#include "core/ShellQuote.h"
#include "core/StandardizedPath.h"
#include "core/TextTrim.h"

namespace kelvra {

namespace {

std::string_view trimmed(std::string_view text) { return TextTrim::whitespaceAndNewlines(text); }

bool endsInWhitespace(std::string_view text) {
    const std::string_view kept = trimmed(text);
    return kept.empty() || kept.data() + kept.size() != text.data() + text.size();
}

bool hasItems(const std::optional<CompletionResult>& result) { return result && !result->items.empty(); }

template <typename T>
std::optional<T> selected(const std::vector<T>& items, std::size_t selection) {
    if (items.empty())
        return std::nullopt;
    return items[std::min(selection, items.size() - 1)];
}

// No wrap-around: the ends hold.
bool step(std::size_t& selection, std::size_t count, bool up) {
    if (count == 0)
        return false;
    const std::size_t current = std::min(selection, count - 1);
    selection = up ? (current == 0 ? 0 : current - 1) : std::min(current + 1, count - 1);
    return true;
}

} // namespace

InputComposer::InputComposer(ComposerSession& session, CommandHistory& history, SlashCommandStore& slashCommands,
                             SkillStore& skills, CompletionEngine& completion, QObject* parent)
    : QObject(parent),
      m_session(session),
      m_history(history),
      m_slashCommands(slashCommands),
      m_skills(skills),
      m_completion(completion) {
    connect(&slashCommands, &SlashCommandStore::commandsChanged, this, [this] { librariesChanged(true); });
    connect(&skills, &SkillStore::skillsChanged, this, [this] { librariesChanged(false); });
    // The history changes under a walk only by a record, which never removes an entry.
    connect(&history, &CommandHistory::entriesChanged, this, &InputComposer::stateChanged);
}

std::string InputComposer::workingDirectory() const { return m_session.workingDirectory(); }

void InputComposer::setText(std::string text) {
    if (text == m_text)
        return;
    m_text = std::move(text);
    historySyncOnEdit();
    m_slashSelection = m_skillSelection = m_atMentionSelection = 0;
    m_slashPopupDismissed = m_skillPopupDismissed = m_atMentionDismissed = false;
    refreshSlashMatches();
    refreshSkillMatches();
    refreshAtMentions();
    refreshCompletions();
    emit textChanged();
    emit stateChanged();
    onTypedInput();
}

void InputComposer::librariesChanged(bool slash) {
    if (slash)
        refreshSlashMatches();
    else
        refreshSkillMatches();
    refreshAtMentions();
    refreshCompletions();
    emit stateChanged();
}

void InputComposer::refreshSlashMatches() {
    if (m_text.starts_with('/') && !m_slashPopupDismissed)
        m_slashMatches = m_slashCommands.suggestions(m_text, workingDirectory(), libraryLimit);
    else if (!m_slashMatches.empty())
        m_slashMatches.clear();
}

void InputComposer::refreshSkillMatches() {
    std::optional<std::string> query;
    if (!m_skillPopupDismissed)
        query = Skill::mentionQuery(m_text);
    if (query)
        m_skillMatches = m_skills.suggestions(*query, workingDirectory(), libraryLimit);
    else if (!m_skillMatches.empty())
        m_skillMatches.clear();
}

void InputComposer::refreshAtMentions() {
    if (!m_atMentionDismissed && m_slashMatches.empty() && m_skillMatches.empty()) {
        m_atMentionResult = m_completion.atMention(m_text, workingDirectory());
        m_atMentionSelection = 0;
    } else if (m_atMentionResult) {
        m_atMentionResult.reset();
    }
}

void InputComposer::refreshCompletions() {
    if (m_completionActive && m_slashMatches.empty() && m_skillMatches.empty() && !hasItems(m_atMentionResult)
        && !m_text.empty()) {
        m_completionResult = m_completion.complete(m_text, workingDirectory());
        m_completionSelection = 0;
        return;
    }
    m_completionActive = false;
    if (m_completionResult)
        m_completionResult.reset();
}

void InputComposer::historySyncOnEdit() {
    if (!m_historyCursor)
        return;
    const auto& list = m_history.navigationList();
    if (*m_historyCursor < list.size() && m_text != list[*m_historyCursor])
        m_historyCursor.reset();
}

std::optional<SlashCommand> InputComposer::selectedSlashMatch() const {
    return selected(m_slashMatches, m_slashSelection);
}

std::optional<Skill> InputComposer::selectedSkillMatch() const { return selected(m_skillMatches, m_skillSelection); }

std::optional<CompletionItem> InputComposer::selectedAtMention() const {
    return m_atMentionResult ? selected(m_atMentionResult->items, m_atMentionSelection) : std::nullopt;
}

std::optional<CompletionItem> InputComposer::selectedCompletion() const {
    return m_completionResult ? selected(m_completionResult->items, m_completionSelection) : std::nullopt;
}

std::optional<std::string> InputComposer::suggestion() const {
    if (m_historyCursor || !m_slashMatches.empty() || !m_skillMatches.empty() || hasItems(m_atMentionResult)
        || hasItems(m_completionResult))
        return std::nullopt;
    return m_history.suggestion(m_text);
}

InputComposer::Popup InputComposer::popup() const {
    if (!m_slashMatches.empty())
        return Popup::slashCommands;
    if (!m_skillMatches.empty())
        return Popup::skills;
    if (hasItems(m_atMentionResult))
        return Popup::atMention;
    if (hasItems(m_completionResult))
        return Popup::completions;
    return Popup::none;
}

std::optional<ComposerMenu> InputComposer::popupMenu() const {
    const auto clamped = [](std::size_t selection, std::size_t count) {
        return static_cast<long long>(std::min(selection, count - 1));
    };
    switch (popup()) {
    case Popup::none:
        return std::nullopt;
    case Popup::slashCommands:
        return ComposerMenu::slashCommands(m_slashMatches, clamped(m_slashSelection, m_slashMatches.size()));
    case Popup::skills:
        return ComposerMenu::skills(m_skillMatches, clamped(m_skillSelection, m_skillMatches.size()));
    case Popup::atMention:
        return ComposerMenu::completions(m_atMentionResult->items,
                                         clamped(m_atMentionSelection, m_atMentionResult->items.size()),
                                         ComposerMenu::atMentionTitle, ComposerMenu::atMentionHint);
    case Popup::completions:
        return ComposerMenu::completions(m_completionResult->items,
                                         clamped(m_completionSelection, m_completionResult->items.size()),
                                         ComposerMenu::completionTitle, ComposerMenu::completionHint);
    }
    return std::nullopt;
}

void InputComposer::pickPopupRow(std::size_t row) {
    switch (popup()) {
    case Popup::none:
        return;
    case Popup::slashCommands:
        if (row < m_slashMatches.size())
            acceptSlashCommand(SlashCommand(m_slashMatches[row]));
        return;
    case Popup::skills:
        if (row < m_skillMatches.size())
            acceptSkill(Skill(m_skillMatches[row]));
        return;
    case Popup::atMention:
        if (row < m_atMentionResult->items.size())
            acceptAtMention(CompletionItem(m_atMentionResult->items[row]), false);
        return;
    case Popup::completions:
        if (row < m_completionResult->items.size())
            acceptCompletion(CompletionItem(m_completionResult->items[row]), false);
        return;
    }
}

bool InputComposer::handleKey(Key key) {
    switch (key) {
    case Key::up:
    case Key::down: {
        const bool up = key == Key::up;
        const bool used = navigateSlashPopup(up) || navigateSkillPopup(up) || navigateAtMentionPopup(up)
                          || navigateCompletionPopup(up) || navigateHistory(up);
        if (used)
            emit stateChanged();
        return used;
    }
    case Key::right:
        if (auto ghost = suggestion()) {
            setText(std::move(*ghost));
            return true;
        }
        return false;
    case Key::tab:
        if (auto command = selectedSlashMatch()) {
            acceptSlashCommand(*command);
            return true;
        }
        if (auto skill = selectedSkillMatch()) {
            acceptSkill(*skill);
            return true;
        }
        if (auto item = selectedAtMention()) {
            acceptAtMention(*item, false);
            return true;
        }
        if (auto item = selectedCompletion()) {
            acceptCompletion(*item, false);
            return true;
        }
        if (openCompletions())
            return true;
        if (auto ghost = suggestion()) {
            setText(std::move(*ghost));
            return true;
        }
        return false;
    case Key::escape:
        if (dismissPopup()) {
            emit stateChanged();
            return true;
        }
        if (!m_text.empty()) {
            setText({});
            return true;
        }
        return false;
    }
    return false;
}

bool InputComposer::dismissPopup() {
    if (!m_slashMatches.empty()) {
        m_slashPopupDismissed = true;
        refreshSlashMatches();
    } else if (!m_skillMatches.empty()) {
        m_skillPopupDismissed = true;
        refreshSkillMatches();
    } else if (hasItems(m_atMentionResult)) {
        m_atMentionDismissed = true;
        refreshAtMentions();
    } else if (hasItems(m_completionResult)) {
        m_completionActive = false;
        m_completionResult.reset();
    } else {
        return false;
    }
    return true;
}

void InputComposer::submit() {
    if (auto command = selectedSlashMatch(); command && shouldCompleteSlash(*command)) {
        acceptSlashCommand(*command);
        return;
    }
    if (auto skill = selectedSkillMatch()) {
        acceptSkill(*skill);
        return;
    }
    if (auto item = selectedAtMention()) {
        acceptAtMention(*item, true);
        return;
    }
    if (auto item = selectedCompletion()) {
        const auto& range = *m_completionResult;
        const std::size_t start = std::min(range.tokenStart, m_text.size());
        const std::size_t end = std::clamp(range.tokenEnd, start, m_text.size());
        if (std::string_view(m_text).substr(start, end - start) != item->replacement) {
            acceptCompletion(*item, true);
            return;
        }
    }

    m_completionActive = false;
    m_completionResult.reset();
    const std::string line = m_text;
    const std::string_view prompt = trimmed(line);
    if (prompt.empty()) {
        emit stateChanged();
        return;
    }
    const bool toAgent = isAgentPrompt(line);
    m_historyCursor.reset();
    setText({});
    m_submitted = true;
    emit stateChanged();
    // A prompt holding a control character (a tab, an escape, a line feed) goes in the $'...'
    // form: the shell's line editor takes those bytes as keys even inside single quotes.
    if (toAgent)
        m_session.submit("claude "
                         + (ShellQuote::hasUnprintable(prompt) ? ShellQuote::escape(prompt) : shellSingleQuote(prompt)));
    else
        m_session.submit(line);
}

void InputComposer::cancelCurrentCommand() { m_session.cancelCurrentCommand(); }

bool InputComposer::shouldCompleteSlash(const SlashCommand& highlighted) {
    std::string_view typed = TextTrim::spacesAndTabs(m_text);
    if (!typed.empty())
        typed.remove_prefix(1);
    if (typed.empty())
        return true;
    if (m_slashCommands.command(typed, workingDirectory()))
        return false;
    return typed != highlighted.name;
}

bool InputComposer::isAgentPrompt(std::string_view text) {
    if (auto invocation = SlashCommandInvocation::parse(text);
        invocation && m_slashCommands.command(invocation->name, workingDirectory()))
        return true;
    return BareShellPromptRouting::containsSkillMention(text);
}

void InputComposer::acceptSlashCommand(const SlashCommand& command) {
    setText("/" + command.name + " ");
    m_slashSelection = 0;
    emit stateChanged();
    emit focusRequested();
}

void InputComposer::acceptSkill(const Skill& skill) {
    const std::optional<std::string> mention = onAttachSkill(skill);
    if (!mention) {
        m_skillPopupDismissed = true;
        refreshSkillMatches();
        emit stateChanged();
        return;
    }
    const std::size_t hash = m_text.rfind('#');
    setText((hash == std::string::npos ? m_text : m_text.substr(0, hash)) + *mention + " ");
    m_skillSelection = 0;
    emit stateChanged();
    emit focusRequested();
}

void InputComposer::replaceRange(std::size_t start, std::size_t end, const std::string& with) {
    start = std::min(start, m_text.size());
    end = std::clamp(end, start, m_text.size());
    setText(m_text.substr(0, start) + with + m_text.substr(end));
}

std::string InputComposer::insertablePath(const std::string& absolute) const {
    std::string path = Skill::relativePath(workingDirectory(), absolute);
    if (path.starts_with("..") || path.starts_with('/'))
        path = absolute;
    if (CompletionEngine::needsQuoting(path))
        path = ShellQuote::doubleQuoted(path);
    return path;
}

void InputComposer::acceptAtMention(const CompletionItem& item, bool viaReturn) {
    if (!m_atMentionResult)
        return;
    const CompletionResult range = *m_atMentionResult;
    if (item.kind == CompletionItem::Kind::directory && !viaReturn) {
        replaceRange(range.tokenStart, range.tokenEnd, "@" + item.replacement);
    } else {
        const std::string absolute =
            CompletionEngine::resolveMentionPath(ShellQuote::unescape(item.replacement), workingDirectory());
        replaceRange(range.tokenStart, range.tokenEnd, insertablePath(absolute) + " ");
        m_atMentionResult.reset();
    }
    m_atMentionSelection = 0;
    emit stateChanged();
    emit focusRequested();
    emit caretToEndRequested();
}

void InputComposer::acceptCompletion(const CompletionItem& item, bool viaReturn) {
    if (!m_completionResult)
        return;
    const CompletionResult range = *m_completionResult;
    const bool folder = item.kind == CompletionItem::Kind::directory;
    if (!folder || viaReturn) {
        m_completionActive = false;
        m_completionResult.reset();
    }
    m_completionSelection = 0;
    replaceRange(range.tokenStart, range.tokenEnd, folder ? item.replacement : item.replacement + " ");
    emit stateChanged();
    emit focusRequested();
    emit caretToEndRequested();
}

bool InputComposer::openCompletions() {
    if (!m_slashMatches.empty() || !m_skillMatches.empty() || hasItems(m_atMentionResult))
        return false;
    auto result = m_completion.complete(m_text, workingDirectory());
    if (!result)
        return false;
    m_completionActive = true;
    m_completionResult = std::move(result);
    m_completionSelection = 0;
    if (m_completionResult->items.size() == 1)
        acceptCompletion(CompletionItem(m_completionResult->items.front()), false);
    emit stateChanged();
    return true;
}

bool InputComposer::navigateSlashPopup(bool up) { return step(m_slashSelection, m_slashMatches.size(), up); }

bool InputComposer::navigateSkillPopup(bool up) { return step(m_skillSelection, m_skillMatches.size(), up); }

bool InputComposer::navigateAtMentionPopup(bool up) {
    return step(m_atMentionSelection, m_atMentionResult ? m_atMentionResult->items.size() : 0, up);
}

bool InputComposer::navigateCompletionPopup(bool up) {
    return step(m_completionSelection, m_completionResult ? m_completionResult->items.size() : 0, up);
}

bool InputComposer::navigateHistory(bool up) {
    const auto& list = m_history.navigationList();
    if (m_text.find('\n') != std::string::npos || list.empty())
        return false;
    if (up) {
        if (!m_historyCursor) {
            m_draftBeforeHistory = m_text;
            m_historyCursor = 0;
        } else if (*m_historyCursor + 1 < list.size()) {
            ++*m_historyCursor;
        }
    } else {
        if (!m_historyCursor)
            return false;
        if (*m_historyCursor == 0)
            m_historyCursor.reset();
        else
            --*m_historyCursor;
    }
    // The cursor is set before the text so that the edit it causes does not end the walk.
    setText(m_historyCursor ? list[std::min(*m_historyCursor, list.size() - 1)] : m_draftBeforeHistory);
    return true;
}

void InputComposer::insertDroppedPaths(const std::vector<std::string>& paths) {
    if (paths.empty())
        return;
    std::string text = m_text;
    if (!text.empty() && !endsInWhitespace(text))
        text += ' ';
    for (std::size_t index = 0; index < paths.size(); ++index) {
        text += (index ? " " : "") + insertablePath(standardizedPath(paths[index]));
    }
    text += ' ';
    setText(std::move(text));
    emit focusRequested();
    emit caretToEndRequested();
}

} // namespace kelvra

#include "moc_InputComposer.cpp"
