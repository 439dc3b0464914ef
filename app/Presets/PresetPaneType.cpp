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
