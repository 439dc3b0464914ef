#include "Blocks/ComposerMenu.h"

#include <utility>

namespace kelvra {

namespace {

std::string agentName(std::optional<CLIAgent> agent) {
    return agent ? std::string(agent->displayName()) : std::string("Claude Code");
}

} // namespace

ComposerMenu ComposerMenu::slashCommands(const std::vector<SlashCommand>& matches, long long selectionIndex,
                                         std::optional<CLIAgent> agent) {
    ComposerMenu menu{"slash commands · " + agentName(agent), "↑↓ select · ⇥ complete · ↵ run", {}, selectionIndex};
    for (const auto& command : matches)
        menu.rows.push_back({command.id(), "/" + command.name, command.argumentHint, command.description, false,
                             std::nullopt, badge(command)});
    return menu;
}

ComposerMenu ComposerMenu::skills(const std::vector<Skill>& matches, long long selectionIndex,
                                  std::optional<CLIAgent> agent) {
    ComposerMenu menu{"skills · " + agentName(agent), "↑↓ select · ⇥/↵ attach", {}, selectionIndex};
    for (const auto& skill : matches)
        menu.rows.push_back({skill.id(), "#" + skill.name, std::nullopt, skill.description, false, std::nullopt,
                             badge(skill)});
    return menu;
}

ComposerMenu ComposerMenu::completions(const std::vector<CompletionItem>& items, long long selectionIndex,
                                       std::string title, std::string hint) {
    ComposerMenu menu{std::move(title), std::move(hint), {}, selectionIndex};
    for (const auto& item : items)
        menu.rows.push_back(
            {item.id(), item.display, std::nullopt, item.detail, true, iconName(item.kind), badge(item.kind)});
    return menu;
}

std::string ComposerMenu::badge(const SlashCommand& command) {
    std::string scope(rawValue(command.scope));
    if (command.commandNamespace)
        return scope + " · " + *command.commandNamespace;
    return scope;
}

std::string ComposerMenu::badge(const Skill& skill) {
    switch (skill.scope) {
    case SkillScope::builtin:
        return "built-in";
    case SkillScope::user:
        return "personal";
    case SkillScope::project:
        return "project";
    }
    return {};
}

std::string ComposerMenu::badge(CompletionItem::Kind kind) {
    switch (kind) {
    case CompletionItem::Kind::command:
        return "bin";
    case CompletionItem::Kind::builtin:
        return "builtin";
    case CompletionItem::Kind::directory:
        return "dir";
    case CompletionItem::Kind::file:
        return "file";
    }
    return {};
}

std::string ComposerMenu::iconName(CompletionItem::Kind kind) {
    switch (kind) {
    case CompletionItem::Kind::command:
    case CompletionItem::Kind::builtin:
        return "terminal";
    case CompletionItem::Kind::directory:
        return "folder";
    case CompletionItem::Kind::file:
        return "doc.text";
    }
    return {};
}

} // namespace kelvra
