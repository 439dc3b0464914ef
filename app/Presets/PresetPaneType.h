#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Theme/Color.h"

namespace kelvra {

// The kinds of pane an operator of a preset can be, in their declared order. Raw values are
// stored in files and passed between features, so they never change.
enum class PresetPaneType { codex, kimi, claude, grok, droid, cursor, openCode, ollama, terminal, browser };

// Every kind in declared order (lists of all kinds follow this order).
inline constexpr std::array<PresetPaneType, 10> allPresetPaneTypes{
    PresetPaneType::codex,    PresetPaneType::kimi,   PresetPaneType::claude,   PresetPaneType::grok,
    PresetPaneType::droid,    PresetPaneType::cursor, PresetPaneType::openCode, PresetPaneType::ollama,
    PresetPaneType::terminal, PresetPaneType::browser};

std::string_view rawValue(PresetPaneType type);
// The kind of an exact raw value ("opencode", not "openCode"); nothing for any other text.
std::optional<PresetPaneType> presetPaneTypeFromRaw(std::string_view raw);

// The kind's name as people read it ("Claude", "Kimi Code").
std::string_view label(PresetPaneType type);
// The shell line that starts the kind's agent with no preset options; none for ollama (the launch
// plan gives it commands of its own), a plain terminal and a browser.
std::optional<std::string_view> launchCommand(PresetPaneType type);

// The kind's fixed brand colour, opaque. A plain terminal has no brand: it takes the neutral
// secondary grey that stands for a dimmed foreground on dark and light backgrounds alike.
Color accentColor(PresetPaneType type);

} // namespace kelvra
