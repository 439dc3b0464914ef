#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Agents/CLIAgent.h"
#include "Completion/CompletionItem.h"
#include "Skills/Skill.h"
#include "SlashCommands/SlashCommand.h"

namespace kelvra {

// One row of a composer popup, as the menu view draws it.
struct ComposerMenuRow {
    std::string id;
    std::string name; // "/review", "#lint", "src/"
    std::optional<std::string> argumentHint;
    // The description (slash commands, skills) or the detail (completions).
    std::optional<std::string> secondary;
    // A completion's detail is a folder path: its end is the part worth keeping.
    bool secondaryElidesAtHead = false;
    std::optional<std::string> icon; // a symbol name; completions only
    std::string badge;

    bool operator==(const ComposerMenuRow&) const = default;
};

// What one popup above the composer shows: a header line and the rows, one of them highlighted.
// Built anew from the composer's state on every change; pure presentation, it owns nothing.
struct ComposerMenu {
    std::string title;
    std::string hint;
    std::vector<ComposerMenuRow> rows;
    // The highlighted row; one outside the rows highlights none.
    long long selectionIndex = 0;

    bool operator==(const ComposerMenu&) const = default;

    // Headers name the pane's agent, or Claude Code where none is given (the bare shell).
    static ComposerMenu slashCommands(const std::vector<SlashCommand>& matches, long long selectionIndex,
                                      std::optional<CLIAgent> agent = std::nullopt);
    static ComposerMenu skills(const std::vector<Skill>& matches, long long selectionIndex,
                               std::optional<CLIAgent> agent = std::nullopt);
    static ComposerMenu completions(const std::vector<CompletionItem>& items, long long selectionIndex,
                                    std::string title, std::string hint);

    static std::string badge(const SlashCommand& command);
    static std::string badge(const Skill& skill);
    static std::string badge(CompletionItem::Kind kind);
    static std::string iconName(CompletionItem::Kind kind);

    static constexpr const char* atMentionTitle = "attach file · @";
    static constexpr const char* atMentionHint = "↑↓ select · ⇥ open folder · ↵ attach · esc dismiss";
    static constexpr const char* completionTitle = "completions";
    static constexpr const char* completionHint = "↑↓ select · ⇥/↵ insert · esc dismiss";
};

} // namespace kelvra
