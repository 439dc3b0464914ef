#include "Settings/SettingsSearchIndex.h"

#include "Agents/CLIAgent.h"
#include "Input/ShortcutAction.h"
#include "Integrations/InternalIntegrations.h"
#include "MCP/MCPConnector.h"
#include "Setup/SetupCatalog.h"
#include "Theme/Theme.h"
#include "Usage/UsageProviderID.h"

#include <QString>

#include <algorithm>

namespace kelvra::SettingsSearchIndex {

namespace {

using C = SettingsCategory;

struct FixedRow {
    C category;
    const char* anchor;
    const char* title;
    const char* summary;
    const char* keywords;
};

// The settings that have a row of their own, page by page. Texts are what the pages show.
const FixedRow fixedRows[] = {
    {C::appearance, "themes", "Themes", "Change the color palette across every surface.",
     "appearance dark light colors colour tint"},
    {C::text, "font size", "Font size", "Adjust type size in terminals, editors and diffs.",
     "text typography zoom small large readability"},
    {C::panes, "panels", "Workspaces sidebar", "Show workspace cards on the left edge.",
     "vertical tabs panel rail"},
    {C::panes, "panels", "File tree", "Show the drawer rooted at the focused pane’s directory.",
     "files folders explorer sidebar"},
    {C::panes, "focus", "Dim inactive panes", "Fade unfocused panes to emphasize the active one.",
     "opacity brightness"},
    {C::panes, "focus", "Active pane border", "Show an accent outline around the focused pane.",
     "highlight outline"},
    {C::panes, "closing", "Confirm before closing", "Ask before closing a pane or tab; hold Alt to skip.",
     "confirmation warning guard rails"},
    {C::blocks, "blocks", "Block dividers", "Show a hairline between consecutive command blocks.",
     "separator output groups"},
    {C::blocks, "copy output", "Line count",
     "Choose how many recent lines are included when copying a block.", "copy output clipboard 100 200 500"},
    {C::terminal, "alt-screen engine", "Terminal engine",
     "Choose Auto, Built-in or Ghostty for alt-screen apps.",
     "parser libghostty vt vim htop lazygit emulator"},
    {C::terminal, "links", "Open links in",
     "Ask each time, or always open Ctrl-clicked terminal URLs in the Kelvra browser or your default "
     "browser.",
     "url link click control command hyperlink browser safari chrome open"},
    {C::session, "startup", "Restore session on launch", "Reopen workspaces and panes where you left off.",
     "startup restart relaunch scrollback persistence"},
    {C::agents, "notifications", "Notify when an agent needs input",
     "Receive a desktop notification when a background agent needs permission or an answer.",
     "blocked alerts bell"},
    {C::agents, "notifications", "Agent status in the menu bar",
     "Show live agent activity next to the clock and keep Kelvra running when its window closes.",
     "menubar tray background"},
    {C::agents, "crew", "The first agent orchestrates its workspace",
     "Make the first agent of a workspace its orchestrator; agents there see and message each other.",
     "orchestrator crew team lead brain roles names multi agent talk message coordinate"},
    {C::agents, "crew", "Own worktree for each added agent",
     "Start agents added to a workspace in their own git worktree and branch.",
     "worktree branch isolation checkout kelvra parallel agents"},
    {C::agents, "crew", "Hand agent messages over automatically",
     "Type what one agent sends another into the receiving agent's prompt right away, or let it wait on the "
     "pane "
     "until you hand it over.",
     "message deliver delivery paste prompt automatic autonomous inbox mail hold ask orchestrator worker "
     "report "
     "typing dictation voice"},
    {C::agents, "crew", "Crew tools in agent CLIs",
     "Add or remove the kelvra-crew MCP server in Claude Code, Codex, Gemini, OpenCode, Kimi and Droid.",
     "mcp server tools register helper kelvra-crew list message spawn"},
    {C::agents, "checkpoints", "Agent checkpoints",
     "Snapshot repository changes at each agent turn so you can rewind.", "restore undo backup git"},
    {C::agents, "checkpoints", "Keep per repository",
     "Set checkpoint retention; enable Agent checkpoints to adjust it.", "limit oldest prune 25 50 100 250"},
    {C::agents, "slash commands", "Import Claude Code slash commands",
     "Load commands from your home directory and each repository.", "claude commands autocomplete"},
    {C::agents, "slash commands", "Sync commands to other agent CLIs",
     "Mirror slash commands into installed Codex, Droid, Gemini and OpenCode tools.", "import sync"},
    {C::agents, "pasting", "Show long pastes in full",
     "Unfold the “[Pasted text]” placeholder Claude Code shows for a long paste or dictation.",
     "paste clipboard voice dictation placeholder collapse expand fold lines claude code prompt"},
    {C::agents, "claude code hooks", "Event hooks",
     "Install Claude Code hooks for precise blocked, working and finished state.",
     "notifications permissions OSC 777"},
    {C::agents, "openai", "AI backend", "Choose OpenAI API or an independent local model configuration.",
     "ollama lm studio server provider"},
    {C::agents, "openai", "API key", "Configure the OpenAI key or an optional local server Bearer token.",
     "credentials authentication secret"},
    {C::agents, "openai", "ChatGPT account",
     "Sign in with your subscription; available with the OpenAI backend.",
     "oauth login logout pro plus codex"},
    {C::agents, "ai-model", "Prompt model",
     "Choose the model for prompt improvement, Kesta chat and prompt composers.", "openai local model id"},
    {C::agents, "ai-voice", "Voice mode",
     "Choose GPT Live or Realtime, a speaking voice, and the Live reasoning and tools model.",
     "audio speech microphone openai realtime gpt live 1 full duplex backend delegation api key pricing "
     "marin "
     "quartz"},
    {C::agents, "openai", "Local endpoint",
     "Configure an OpenAI-compatible server; select Local model to reveal its endpoint.",
     "ollama lm studio localhost url port connection test"},
    {C::account, "profile", "Kelvra account",
     "Who is signed in to Kelvra on this computer, the link to the Kelvra cloud, and signing out.",
     "kelvra account profile sign in sign out email identity login cloud"},
    {C::account, "organization", "Organization",
     "Create a team, invite teammates, set roles and switch between organizations.",
     "organization team members invite invitation roles admin member switch logo rename leave"},
    {C::account, "backup", "Back up configuration",
     "Back up every setting, workspace and key to your Kelvra account, encrypted with your passphrase.",
     "backup back up restore configuration settings workspaces passphrase encrypted cloud sync new mac "
     "migrate"},
    {C::account, "backup", "Restore a backup",
     "Bring back a saved configuration and workspaces from your Kelvra account on this computer.",
     "restore backup configuration new mac migrate import settings workspaces"},
    {C::account, "backup", "Back up automatically",
     "Back up once a day when something changed; the latest 10 backups are kept.",
     "automatic daily backup schedule"},
    {C::account, "data & privacy", "Export my data",
     "Save everything Kelvra stores about your account as a file.",
     "kelvra account export download data privacy json"},
    {C::account, "data & privacy", "Delete account", "Delete your Kelvra account for good.",
     "kelvra account delete erase remove privacy"},
    {C::accounts, "claude code", "Claude Code accounts",
     "Add, sign in to and switch between several Claude Code logins.",
     "accounts login sign in default account CLAUDE_CONFIG_DIR profiles switch account"},
    {C::accounts, "codex", "Codex accounts", "Add, sign in to and switch between several Codex logins.",
     "accounts login sign in default account CODEX_HOME profiles switch account"},
    {C::accounts, "claude code", "Default account",
     "Choose which login new agent launches use; the system account is the login outside Kelvra.",
     "accounts system account switch account profiles login CLAUDE_CONFIG_DIR CODEX_HOME"},
    {C::accounts, "claude code", "Add account",
     "Add another agent login and sign in to it in a terminal tab.",
     "accounts login sign in new profile switch account CLAUDE_CONFIG_DIR CODEX_HOME"},
    {C::assistant, "controller bar", "Show the Kesta bar",
     "Show the floating, draggable assistant bar on launch.", "startup controller position"},
    {C::assistant, "shortcut", "Toggle shortcut",
     "Choose the keyboard shortcut that shows or hides the Kesta bar.", "hotkey keybinding assistant"},
    {C::assistant, "web access", "Internet web search",
     "Let Kesta search DuckDuckGo and read web pages in chat and voice.", "online browsing internet access"},
    {C::memory, "session capture", "Capture agent sessions",
     "Keep screen journals so clearing, crashing or closing does not lose context.",
     "record history archive"},
    {C::memory, "session capture", "Capture cadence", "Choose how often agent screen output is recorded.",
     "interval frequency seconds"},
    {C::memory, "session capture", "Distill sessions on close",
     "Summarize closed sessions with your configured AI provider.", "summary automatic"},
    {C::memory, "session capture", "Context cost nudge",
     "Offer to recycle Claude Code sessions when their context grows.", "tokens clear recycle billing"},
    {C::memory, "session capture", "Nudge threshold",
     "Set the context size that triggers a recycle suggestion.", "tokens limit"},
    {C::memory, "session capture", "Review the briefing before recycling",
     "Read and edit a distilled briefing before clearing the session.", "recycle editor confirm"},
    {C::memory, "repository memory", "Repository memory",
     "Open the shared Markdown notes inside the active repository.", "notes agents mcp folder"},
    {C::memory, "mcp server", "Memory MCP server",
     "Install or update the helper, test it and register it with agent CLIs.",
     "claude codex opencode kimi droid binary install registration"},
    {C::memory, "remote memory", "Remote memory endpoint URL",
     "Connect to a memory server hosted on your VPS.", "host http remote save test"},
    {C::memory, "remote memory", "Remote memory Bearer token",
     "Save and test authentication for the hosted memory server.", "api key credentials"},
    {C::memory, "recorded sessions", "Recorded sessions",
     "Browse and distill the active repository’s session archive.", "history journals summaries"},
    {C::usage, "usage tracking", "Track agent usage",
     "Show rate-limit meters and spend estimates in Mission Control and the menu bar.",
     "cost tokens billing statistics"},
    {C::usage, "refresh", "Refresh interval", "Choose how often usage meters and spend re-scan.",
     "minutes polling cadence frequency"},
    {C::connections, "connections-top", "Sync connections",
     "Sync MCP connectors into every workspace repository.", "mcp json servers"},
    {C::integration, "quennmark time", "Quennmark Time API token",
     "Connect projects, customers, issues and tracked hours with Save & Test.",
     "time tracking timers personal key authentication"},
    {C::linear, "linear account", "Linear account",
     "Connect Linear with OAuth to list teams, projects and issues in the sidebar.",
     "oauth sign in connect disconnect issues tickets project management"},
    {C::linear, "linear account", "Linear OAuth client ID",
     "Register an OAuth application in Linear and paste its client ID.",
     "application callback redirect pkce secret"},
    {C::linear, "personal api key", "Linear personal API key",
     "Use a Linear personal API key (lin_api_…) instead of OAuth, verified with Save & Test.",
     "token credentials authentication"},
    {C::linear, "sidebar", "Linear sidebar panel",
     "Open the Linear tool in the right sidebar; drag issues onto panes to brief agents.",
     "issues drag drop prompt agents"},
    {C::vereza, "vereza host", "Host", "Set the hostname or IP running the remote Vereza agent.",
     "ssh server vps automations cron"},
    {C::vereza, "vereza host", "User", "Set the SSH user, or use your SSH configuration.", "username login"},
    {C::vereza, "vereza host", "Port", "Set the SSH port; defaults to 22.", "connection"},
    {C::vereza, "vereza host", "Identity file", "Choose the private SSH key path, or use ssh-agent defaults.",
     "authentication credentials"},
    {C::vereza, "vereza host", "Vereza home", "Set the remote VEREZA_HOME for cron jobs and run output.",
     "directory path"},
    {C::vereza, "cloud sessions", "Default model",
     "Choose the model used when transferring a session to the cloud.", "docker vps transfer relay"},
    {C::vereza, "cloud sessions", "Anthropic API key",
     "Save and test the key for Claude cloud sessions and Vereza routines.", "credentials authentication"},
    {C::vereza, "anthropic billing", "Admin API key",
     "Configure Anthropic Credit watch to read cost and usage reports.", "organization billing credentials"},
    {C::vereza, "anthropic billing", "Credit balance now",
     "Set the remaining prepaid balance and update it after buying credits.",
     "anthropic billing money budget"},
    {C::vereza, "anthropic billing", "Alert when credits reach",
     "Choose the remaining balance that triggers a banner and notification.",
     "anthropic billing threshold warning"},
    {C::vereza, "anthropic billing", "Monthly spend limit",
     "Track your Anthropic Console limit and warn before reaching it.", "billing budget cost cap"},
    {C::vereza, "repositories", "GitHub token", "Sync repository credentials to Vereza for private clones.",
     "pat authentication git access"},
    {C::setup, "dependency doctor", "Dependency doctor",
     "Probe installed tools and integrations or reopen the setup wizard.",
     "onboarding install repair prerequisites"},
    {C::security, "auto-lock", "Lock after inactivity",
     "Choose the idle timeout; working agents count as activity.", "auto lock autolock minutes"},
    {C::security, "auto-lock", "Lock immediately", "Lock Kelvra while terminals and agents keep running.",
     "lock now privacy"},
    {C::security, "password", "Change password", "Update the password used to unlock Kelvra.",
     "current new confirm security"},
};

const char* groupName(std::size_t position) {
    if (position <= 9)
        return "workspace & tabs";
    if (position <= 14)
        return "panes";
    if (position <= 29)
        return "navigate";
    if (position <= 37)
        return "edit & search";
    return "app";
}

CLIAgent agentOf(UsageProviderID provider) {
    switch (provider) {
    case UsageProviderID::claude:
        return CLIAgent::claude;
    case UsageProviderID::codex:
        return CLIAgent::codex;
    case UsageProviderID::droid:
        return CLIAgent::droid;
    case UsageProviderID::copilot:
        return CLIAgent::copilot;
    case UsageProviderID::openCode:
        return CLIAgent::openCode;
    case UsageProviderID::kimi:
        return CLIAgent::kimi;
    case UsageProviderID::cursor:
        return CLIAgent::cursorCLI;
    case UsageProviderID::grok:
        return CLIAgent::grok;
    }
    return CLIAgent::unknown;
}

const char* providerWords(UsageProviderID provider) {
    switch (provider) {
    case UsageProviderID::claude:
        return "Claude Code";
    case UsageProviderID::grok:
        return "Grok Build";
    case UsageProviderID::kimi:
        return "Kimi Code";
    case UsageProviderID::droid:
        return "Factory Droid";
    case UsageProviderID::copilot:
        return "GitHub Copilot";
    default:
        return "";
    }
}

const char* trackWords(SetupTrack track) {
    switch (track) {
    case SetupTrack::baseline:
        return "baseline";
    case SetupTrack::agents:
        return "agents";
    case SetupTrack::containers:
        return "containers";
    case SetupTrack::vereza:
        return "vereza vps";
    case SetupTrack::integrations:
        return "integrations";
    case SetupTrack::permissions:
        return "permissions";
    }
    return "";
}

// Every entry, in the order that breaks ties between equal scores. The setup steps are taken
// with the internal platform's step included; entries(quennmark:) filters for the build.
std::vector<SettingsSearchEntry> buildAllEntries() {
    std::vector<SettingsSearchEntry> all;
    for (const FixedRow& row : fixedRows)
        all.push_back({row.category, row.anchor, row.title, row.summary, row.keywords});

    for (const Theme& theme : Theme::bundled())
        all.push_back({C::appearance, "themes", theme.name, "Apply this theme to every surface.",
                       "colors palette dark light"});

    const auto& actions = allShortcutActions();
    for (std::size_t i = 0; i < actions.size(); ++i)
        all.push_back({C::keyboard, "shortcut-" + std::string(rawValue(actions[i])),
                       std::string(title(actions[i])),
                       std::string("Customize this keyboard shortcut in ") + groupName(i) + ".",
                       "hotkey keybinding keys"});
    all.push_back({C::keyboard, "keyboard-toolbar", "Reset all shortcuts",
                   "Restore default keybindings; available when shortcuts are customized.",
                   "keyboard reset defaults"});
    all.push_back({C::keyboard, "app", "Toggle Kesta Bar", "Customize the assistant keyboard shortcut.",
                   "hotkey keybinding"});
    all.push_back({C::keyboard, "reserved", "Reserved shortcuts", "View fixed system keyboard conventions.",
                   "keys copy paste cut undo redo select all"});

    for (UsageProviderID provider : allUsageProviderIDs())
        all.push_back({C::usage, "providers", std::string(agentOf(provider).displayName()) + " usage",
                       "Enable or disable this provider’s usage tracking.",
                       std::string("meters tokens spend rate limits ") + providerWords(provider)});

    for (const MCPConnector& connector : MCPConnector::catalog())
        all.push_back({C::connections, "connector-" + connector.id, connector.name, connector.tagline,
                       "mcp connector server connect disconnect sync " +
                           (connector.apiKey ? connector.apiKey->label : std::string())});

    for (const char* host : {"GitHub", "GitLab", "Azure Blob"})
        all.push_back({C::integration, "remotes", std::string(host) + " account",
                       "Sign in with OAuth to list and clone repositories from Darozi Zoraru.",
                       "remote connect disconnect authentication"});

    for (const SetupStep& step : SetupCatalog::steps(true))
        all.push_back({C::setup, "setup-" + std::string(rawValue(step.id)), step.title, step.summary,
                       std::string("dependency doctor install probe ") + trackWords(step.track)});
    return all;
}

const std::vector<SettingsSearchEntry>& allEntries() {
    static const std::vector<SettingsSearchEntry> list = buildAllEntries();
    return list;
}

struct Document {
    const SettingsSearchEntry* entry;
    std::string title;
    std::string text;
};

const std::vector<Document>& documents() {
    static const std::vector<Document> list = [] {
        std::vector<Document> result;
        for (const SettingsSearchEntry& entry : entries())
            result.push_back({&entry, normalize(entry.title),
                              normalize(entry.title + " " + entry.summary + " " + entry.keywords + " " +
                                        title(entry.category) + " " + entry.anchor)});
        return result;
    }();
    return list;
}

bool isWordCharacter(char32_t c) {
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

} // namespace

std::string normalize(std::string_view text) {
    // Compatibility decomposition folds width (full-width letters become plain ones) and splits
    // accented letters into a base letter and combining marks, which are then dropped.
    const QString decomposed =
        QString::fromUtf8(text.data(), qsizetype(text.size())).normalized(QString::NormalizationForm_KD);
    std::u32string folded;
    folded.reserve(std::size_t(decomposed.size()));
    for (const uint scalar : decomposed.toUcs4()) {
        const char32_t c = char32_t(scalar);
        if (QChar::category(c) == QChar::Mark_NonSpacing)
            continue;
        folded.push_back(QChar::toCaseFolded(c));
    }
    std::u32string words;
    bool pendingSpace = false;
    for (char32_t c : folded) {
        if (!isWordCharacter(c)) {
            pendingSpace = !words.empty();
            continue;
        }
        if (pendingSpace)
            words.push_back(U' ');
        pendingSpace = false;
        words.push_back(c);
    }
    return QString::fromUcs4(words.data(), qsizetype(words.size())).toStdString();
}

std::vector<SettingsSearchEntry> entries(bool quennmark) {
    std::vector<SettingsSearchEntry> result;
    for (const SettingsSearchEntry& entry : allEntries())
        if (quennmark || (entry.anchor != "quennmark time" && entry.anchor != "setup-quennmark-token"))
            result.push_back(entry);
    return result;
}

const std::vector<SettingsSearchEntry>& entries() {
    static const std::vector<SettingsSearchEntry> list = entries(InternalIntegrations::quennmark());
    return list;
}

std::vector<SettingsSearchEntry> search(std::string_view query) {
    const std::string q = normalize(query);
    std::vector<std::string_view> tokens;
    for (std::size_t start = 0; start < q.size();) {
        const std::size_t end = std::min(q.find(' ', start), q.size());
        if (end > start)
            tokens.push_back(std::string_view(q).substr(start, end - start));
        start = end + 1;
    }
    if (tokens.empty())
        return {};

    struct Match {
        int score;
        const SettingsSearchEntry* entry;
    };
    std::vector<Match> matches;
    for (const Document& document : documents()) {
        const bool all = std::all_of(tokens.begin(), tokens.end(), [&](std::string_view token) {
            return document.text.find(token) != std::string::npos;
        });
        if (!all)
            continue;
        int score = 0;
        if (document.title == q)
            score += 1000;
        if (document.title.starts_with(q))
            score += 200;
        if (document.title.find(q) != std::string::npos)
            score += 100;
        for (std::string_view token : tokens)
            if (document.title.find(token) != std::string::npos)
                score += 10;
        matches.push_back({score, document.entry});
    }
    std::stable_sort(matches.begin(), matches.end(),
                     [](const Match& a, const Match& b) { return a.score > b.score; });
    std::vector<SettingsSearchEntry> result;
    result.reserve(matches.size());
    for (const Match& match : matches)
        result.push_back(*match.entry);
    return result;
}

} // namespace kelvra::SettingsSearchIndex
