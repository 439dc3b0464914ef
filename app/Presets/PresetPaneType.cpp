#include "Presets/PresetPaneType.h"

namespace kelvra {

std::string_view rawValue(PresetPaneType type) {
    switch (type) {
    case PresetPaneType::codex: return "codex";
    case PresetPaneType::kimi: return "kimi";
    case PresetPaneType::claude: return "claude";
    case PresetPaneType::grok: return "grok";
    case PresetPaneType::droid: return "droid";
    case PresetPaneType::cursor: return "cursor";
    case PresetPaneType::openCode: return "opencode";
    case PresetPaneType::ollama: return "ollama";
    case PresetPaneType::terminal: return "terminal";
    case PresetPaneType::browser: return "browser";
    }
    return "terminal";
}

std::optional<PresetPaneType> presetPaneTypeFromRaw(std::string_view raw) {
    for (PresetPaneType type : allPresetPaneTypes) {
        if (rawValue(type) == raw)
            return type;
    }
    return std::nullopt;
}

std::string_view label(PresetPaneType type) {
    switch (type) {
    case PresetPaneType::codex: return "Codex";
    case PresetPaneType::kimi: return "Kimi Code";
    case PresetPaneType::claude: return "Claude";
    case PresetPaneType::grok: return "Grok";
    case PresetPaneType::droid: return "Droid";
    case PresetPaneType::cursor: return "Cursor Agent";
    case PresetPaneType::openCode: return "OpenCode";
    case PresetPaneType::ollama: return "Ollama";
    case PresetPaneType::terminal: return "Terminal";
    case PresetPaneType::browser: return "Browser";
    }
    return "Terminal";
}

std::optional<std::string_view> launchCommand(PresetPaneType type) {
    switch (type) {
    // Codex notifies through OSC 9 and names its run state in the title, which the agent tracker reads;
    // the JSON array is single-quoted so the shell passes it through.
    case PresetPaneType::codex:
        return "codex -c tui.notification_condition=always -c tui.notification_method=osc9 "
               "-c 'tui.terminal_title=[\"app-name\",\"run-state\"]'";
    case PresetPaneType::kimi: return "kimi --yolo";
    case PresetPaneType::claude: return "claude";
    case PresetPaneType::grok: return "grok";
    case PresetPaneType::droid: return "droid";
    case PresetPaneType::cursor: return "cursor-agent";
    case PresetPaneType::openCode: return "opencode --auto";
    case PresetPaneType::ollama:
    case PresetPaneType::terminal:
    case PresetPaneType::browser: return std::nullopt;
    }
    return std::nullopt;
}

Color accentColor(PresetPaneType type) {
    switch (type) {
    case PresetPaneType::codex: return Color::fromRgba(0x10A37FFF);
    case PresetPaneType::kimi: return Color::fromRgba(0xF2F2F2FF);
    case PresetPaneType::claude: return Color::fromRgba(0xD97757FF);
    case PresetPaneType::grok: return Color::fromRgba(0xFCFCFCFF);
    case PresetPaneType::droid: return Color::fromRgba(0xFF5C0AFF);
    case PresetPaneType::cursor: return Color::fromRgba(0xF7F7F4FF);
    case PresetPaneType::openCode: return Color::fromRgba(0xFAB283FF);
    case PresetPaneType::ollama: return Color::fromRgba(0xE8E4DCFF);
    case PresetPaneType::terminal: return Color::fromRgba(0x8E8E93FF);
    case PresetPaneType::browser: return Color::fromRgba(0x19AAD8FF);
    }
    return Color::fromRgba(0x8E8E93FF);
}

} // namespace kelvra
