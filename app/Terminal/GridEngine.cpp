#include "Terminal/GridEngine.h"

#include <nlohmann/json.hpp>

namespace kelvra {

std::string_view rawValue(TerminalEnginePreference preference) {
    switch (preference) {
    case TerminalEnginePreference::automatic: return "auto";
    case TerminalEnginePreference::builtin: return "builtin";
    case TerminalEnginePreference::ghostty: return "ghostty";
    }
    return "auto";
}

std::optional<TerminalEnginePreference> terminalEnginePreferenceFromRawValue(std::string_view raw) {
    for (auto preference : {TerminalEnginePreference::automatic, TerminalEnginePreference::builtin, TerminalEnginePreference::ghostty})
        if (rawValue(preference) == raw)
            return preference;
    return std::nullopt;
}

Json toJson(TerminalEnginePreference preference) { return std::string(rawValue(preference)); }

TerminalEnginePreference terminalEnginePreferenceFromJson(const Json& json) {
    if (!json.is_string())
        throw DecodeError("Expected a string for the terminal engine.");
    if (auto preference = terminalEnginePreferenceFromRawValue(json.get<std::string>()))
        return *preference;
    throw DecodeError("Cannot initialize TerminalEnginePreference from invalid String value " + json.get<std::string>());
}

std::optional<GridCursorPosition> GridEngine::viewportCursor() const {
    if (!cursorVisible())
        return std::nullopt;
    return GridCursorPosition{cursorRow(), cursorCol()};
}

GridBufferSnapshot GridEngine::bufferSnapshot() {
    GridBufferSnapshot snapshot;
    for (const StyledLine& line : styledLines())
        snapshot.lines.push_back(line.plainText());
    snapshot.offset = 0;
    snapshot.rows = rows();
    return snapshot;
}

TerminalGridFrame TerminalGridFrame::fromGrid(GridEngine& grid) {
    TerminalGridFrame frame;
    frame.lines = grid.styledLines();
    frame.columns = grid.columns();
    frame.viewportTop = grid.viewportTopAbsoluteRow();
    if (const auto cursor = grid.viewportCursor())
        frame.cursor = Cursor{cursor->row, cursor->col, grid.cursorAppearance()};
    return frame;
}

} // namespace kelvra
