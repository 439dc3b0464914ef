#include "Agents/AgentEventHooksInstaller.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdlib>
#include <system_error>

#include "Agents/CLIAgentEvent.h"
#include "core/DataPaths.h"
#include "core/FileError.h"

namespace kelvra {

namespace fs = std::filesystem;

namespace {

struct HookRow {
    const char* hook;
    const char* matcher; // null: no matcher
    const char* event;
    const char* summary; // null: none sent
};

// "Notification" keeps its two entries in this order, permission first.
constexpr std::array<HookRow, 6> kHookRows{{
    {"UserPromptSubmit", nullptr, "prompt_submit", nullptr},
    {"Notification", "permission_prompt", "permission_request", "Waiting for permission"},
    {"Notification", "idle_prompt", "idle_prompt", nullptr},
    {"PreToolUse", "AskUserQuestion", "question_asked", "Waiting for your answer"},
    {"PostToolUse", "*", "tool_complete", nullptr},
    {"Stop", nullptr, "stop", nullptr},
}};

// Settings files are small; this only stops a runaway file from being read whole.
constexpr std::uint64_t kMaxSettingsBytes = 16 * 1024 * 1024;
constexpr int kMaxLinkHops = 40;

bool isListOfObjects(const Json& value) {
    if (!value.is_array())
        return false;
    for (const Json& element : value)
        if (!element.is_object())
            return false;
    return true;
}

bool isOurHook(const Json& hook) {
    const auto command = hook.find("command");
    return command != hook.end() && command->is_string() &&
           command->get_ref<const std::string&>().find(CLIAgentEvent::title) != std::string::npos;
}

// The entries of one hook event without ours: from an entry whose hooks include ours, only our
// hook objects go, and the entry goes only when nothing is left in it.
Json withoutOurHooks(const Json& entries) {
    Json kept = Json::array();
    for (Json entry : entries) {
        const auto hooks = entry.find("hooks");
        if (hooks != entry.end() && isListOfObjects(*hooks)) {
            Json remaining = Json::array();
            for (const Json& hook : *hooks)
                if (!isOurHook(hook))
                    remaining.push_back(hook);
            if (remaining.size() != hooks->size()) {
                if (remaining.empty())
                    continue;
                *hooks = std::move(remaining);
            }
        }
        kept.push_back(std::move(entry));
    }
    return kept;
}

// The file a settings path finally names: a link is followed, so that a settings file kept in a
// dotfile repository stays linked there. A loop or too long a chain gives the last link.
fs::path followLinks(fs::path file) {
    std::error_code error;
    for (int hop = 0; hop < kMaxLinkHops && fs::is_symlink(fs::symlink_status(file, error)); ++hop) {
        const fs::path target = fs::read_symlink(file, error);
        if (error)
            break;
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    return file;
}

std::string failedWriting(const fs::path& settingsURL, int errorNumber) {
    return "Failed writing " + settingsURL.string() + ": " + std::generic_category().message(errorNumber);
}

} // namespace

std::optional<fs::path> AgentEventHooksInstaller::defaultSettingsURL() {
    if (const char* claudeHome = std::getenv("CLAUDE_HOME"); claudeHome && *claudeHome) {
        const fs::path folder(claudeHome);
        if (!folder.is_absolute())
            return std::nullopt;
        return folder / "settings.json";
    }
    return DataPaths::homeDirectory() / ".claude" / "settings.json";
}

std::string AgentEventHooksInstaller::eventCommand(std::string_view event, std::optional<std::string_view> summary) {
    // The body is written by hand for its fixed member order; the summaries need no escaping.
    std::string body = R"({"v":1,"agent":"claude","event":")" + std::string(event) + "\"";
    if (summary)
        body += R"(,"summary":")" + std::string(*summary) + "\"";
    body += "}";
    // Standard error goes first: a shell without a controlling terminal reports the failed
    // redirection to /dev/tty on the standard error in force when it tries it.
    return "printf '\\033]777;notify;" + std::string(CLIAgentEvent::title) + ";" + body +
           "\\007' 2>/dev/null > /dev/tty || true";
}

Json AgentEventHooksInstaller::hookConfiguration() {
    Json configuration = Json::object();
    for (const HookRow& row : kHookRows) {
        const auto summary = row.summary ? std::optional<std::string_view>(row.summary) : std::nullopt;
        Json entry = {{"hooks", Json::array({{{"type", "command"}, {"command", eventCommand(row.event, summary)}}})}};
        if (row.matcher)
            entry["matcher"] = row.matcher;
        configuration[row.hook].push_back(std::move(entry));
    }
    return configuration;
}

AgentEventHooksInstaller::Result AgentEventHooksInstaller::installClaudeHooks() {
    if (const auto settingsURL = defaultSettingsURL())
        return installClaudeHooks(*settingsURL);
    return {false, std::string("CLAUDE_HOME is not an absolute path (") + std::getenv("CLAUDE_HOME") +
                       ") — leaving Claude Code's settings untouched"};
}

AgentEventHooksInstaller::Result AgentEventHooksInstaller::installClaudeHooks(const fs::path& settingsURL) {
    const fs::path file = followLinks(settingsURL);
    const std::string untouched = settingsURL.string() + " — leaving it untouched";
    std::error_code error;
    Json settings = Json::object();
    if (fs::exists(fs::symlink_status(file, error))) {
        const auto bytes = DataPaths::readBounded(file, kMaxSettingsBytes);
        if (!bytes)
            return {false, "Could not read " + untouched};
        settings = Json::parse(*bytes, nullptr, false);
        if (!settings.is_object())
            return {false, "Could not parse " + untouched};
        // The oldest version is kept: an existing backup is never replaced. It may hold API keys in
        // its environment member, hence owner-only; a failure to make it does not stop the install.
        fs::path backup = settingsURL;
        backup += ".kelvra-backup";
        try {
            (void)DataPaths::writeExclusively(*bytes, backup);
        } catch (const FileError&) {
        }
    }

    const auto existingHooks = settings.find("hooks");
    Json hooks = existingHooks != settings.end() && existingHooks->is_object() ? *existingHooks : Json::object();
    const Json configuration = hookConfiguration();
    for (const auto& [name, entries] : configuration.items()) {
        const auto existing = hooks.find(name);
        Json merged = existing != hooks.end() && isListOfObjects(*existing) ? withoutOurHooks(*existing) : Json::array();
        for (const Json& entry : entries)
            merged.push_back(entry);
        hooks[name] = std::move(merged);
    }
    settings["hooks"] = std::move(hooks);

    fs::create_directories(file.parent_path(), error);
    if (error)
        return {false, failedWriting(settingsURL, error.value())};
    try {
        DataPaths::writeKeepingMode(encodeStoreJson(settings), file);
    } catch (const FileError& failure) {
        return {false, failedWriting(settingsURL, failure.errorNumber())};
    }
    return {true, "Claude Code hooks installed — restart running claude sessions"};
}

} // namespace kelvra
