#include "TerminalViews/TerminalPaneLayout.h"

#include <QStringList>

#include <cmath>

#include "SlashCommands/SlashCommandInvocation.h"
#include "SlashCommands/SlashCommandStore.h"

namespace kelvra::TerminalPaneLayout {

Mode mode(bool isNativeTerminal, bool screenIsAlternate) {
    return isNativeTerminal || screenIsAlternate ? Mode::nativeGrid : Mode::blocksLayout;
}

InputBar inputBar(bool hasAIChat, bool hasAgent, bool commandRunning) {
    if (hasAIChat)
        return InputBar::aiChat;
    if (hasAgent || commandRunning)
        return InputBar::passthrough;
    return InputBar::composer;
}

std::optional<Hint> gridHint(bool hasAgent, bool hasAIChat) {
    if (hasAgent)
        return Hint{QStringLiteral("Ctrl+Shift+I improve prompt"), false};
    if (hasAIChat)
        return Hint{QStringLiteral("AI session · Enter sends · Esc ends"), true};
    return std::nullopt;
}

QString passthroughLabel(std::optional<CLIAgent> agent, const std::optional<std::string>& runningCommand) {
    if (agent)
        return QString::fromUtf8(agent->displayName().data(), qsizetype(agent->displayName().size())) +
               QStringLiteral(" session — keyboard goes to the agent");
    if (runningCommand) {
        const QStringList words = QString::fromStdString(*runningCommand).split(u' ', Qt::SkipEmptyParts);
        if (!words.isEmpty())
            return words.first() + QStringLiteral(" is running — keyboard goes to the program");
    }
    return QStringLiteral("command running — keyboard goes to the program");
}

std::string resolveInjection(const std::string& text, std::optional<CLIAgent> agent, SlashCommandStore* commands,
                             const std::string& workingDirectory) {
    if (!commands || !agent || *agent == CLIAgent::claude || *agent == CLIAgent::unknown)
        return text;
    const std::optional<SlashCommandInvocation> invocation = SlashCommandInvocation::parse(text);
    if (!invocation)
        return text;
    const std::optional<SlashCommand> command = commands->command(invocation->name, workingDirectory);
    return command ? command->expandedPrompt(invocation->arguments) : text;
}

std::optional<std::pair<int, int>> gridSize(QSizeF viewport, TerminalCellMetrics::CellSize cell) {
    if (!(viewport.width() > 0) || !(viewport.height() > 0))
        return std::nullopt;
    const auto fit = [](double length, double step) {
        const double count = std::floor(length / step);
        return count < 2 ? 2 : int(std::min(count, 1e6));
    };
    return std::pair{fit(viewport.width() - 24, cell.width), fit(viewport.height(), cell.height)};
}

QString copyBothText(const std::string& command, const std::string& plainOutput) {
    return QStringLiteral("$ ") + QString::fromStdString(command) + u'\n' + QString::fromStdString(plainOutput);
}

} // namespace kelvra::TerminalPaneLayout
