#pragma once

#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "Agents/CLIAgent.h"
#include "Terminal/TerminalCellMetrics.h"

namespace kelvra {

class SlashCommandStore;
struct Block;

// The decisions of a terminal pane's body, apart from its widgets: which layout and which input
// bar the session's state calls for, the grid's hint line, the label of the passthrough bar, how
// queued text is resolved for an agent and how the block list's viewport sizes the terminal.
namespace TerminalPaneLayout {

enum class Mode { nativeGrid, blocksLayout };
enum class InputBar { aiChat, passthrough, composer };

Mode mode(bool isNativeTerminal, bool screenIsAlternate);
InputBar inputBar(bool hasAIChat, bool hasAgent, bool commandRunning);

// The line under the grid, none when there is neither an agent nor an AI chat.
struct Hint {
    QString text;
    bool accent = false; // the theme's accent instead of the dimmed foreground
};
std::optional<Hint> gridHint(bool hasAgent, bool hasAIChat);

// Who has the keyboard while the passthrough bar shows.
QString passthroughLabel(std::optional<CLIAgent> agent, const std::optional<std::string>& runningCommand);

// Queued text as typed into the pane: for an agent other than claude and unknown, a known slash
// command becomes its prompt; everything else passes unchanged.
std::string resolveInjection(const std::string& text, std::optional<CLIAgent> agent, SlashCommandStore* commands,
                             const std::string& workingDirectory);

// Columns and rows for the block list's viewport: 24 points of inset across, none down, never
// below 2; none when the viewport is empty.
std::optional<std::pair<int, int>> gridSize(QSizeF viewport, TerminalCellMetrics::CellSize cell);

// The text a copy action puts on the clipboard.
QString copyBothText(const std::string& command, const std::string& plainOutput);

} // namespace TerminalPaneLayout
} // namespace kelvra
