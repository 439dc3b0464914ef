#include "SidebarViews/WorkspaceCardLogic.h"

#include <QCoreApplication>

#include "core/TextTrim.h"

namespace kelvra::WorkspaceCardLogic {

StatusMark statusMark(const WorkspaceAgentState& agents, bool isolated, bool isGrouped) {
    if (agents.waiting >= 1)
        return StatusMark::waiting;
    if (agents.working)
        return StatusMark::working;
    if (isolated)
        return StatusMark::isolated;
    return isGrouped ? StatusMark::empty : StatusMark::terminal;
}

QString waitingToolTip(int count) {
    if (count == 1)
        return QCoreApplication::translate("WorkspaceCard", "1 agent waiting for input");
    return QString::number(count) + QCoreApplication::translate("WorkspaceCard", " agents waiting for input");
}

QString groupWaitingToolTip(int count) {
    if (count == 1)
        return QCoreApplication::translate("WorkspaceGroupHeader", "1 agent waiting for input in this project");
    return QCoreApplication::translate("WorkspaceGroupHeader", "%lld agents waiting for input in this project")
        .replace(QLatin1String("%lld"), QString::number(count));
}

QString workingLabel(const QString& agentName) {
    return agentName + QCoreApplication::translate("WorkspaceCard", " is working");
}

QString workingToolTip(const QString& agentName) {
    return agentName + QCoreApplication::translate("WorkspaceCard", " is working in this workspace");
}

QString isolationToolTip(const std::optional<std::string>& profile) {
    return QCoreApplication::translate("WorkspaceCard", "Isolated workspace — panes run in a container (profile: ") +
           (profile ? QString::fromStdString(*profile) : QStringLiteral("business")) + QLatin1Char(')');
}

QString paneCountText(int panes) {
    if (panes < 2)
        return {};
    return panes < 100 ? QString::number(panes) : QStringLiteral("99+");
}

QString paneCountToolTip(int panes) {
    return QString::number(panes) + QCoreApplication::translate("WorkspaceCard", " panes in this workspace");
}

std::optional<std::string> committedTitle(const QString& text) {
    const std::string utf8 = text.toStdString();
    const std::string_view trimmed = TextTrim::spacesAndTabs(utf8);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

Color paletteColor(const Theme& theme, int index) {
    if (index >= 0 && index < 8)
        return theme.ansiNormal[std::size_t(index)];
    if (index >= 8 && index < 16)
        return theme.ansiBright[std::size_t(index - 8)];
    return Theme::xterm256Color(index);
}

const std::array<const char*, 8>& colorNames() {
    static const std::array<const char*, 8> names{"Black", "Red",     "Green", "Yellow",
                                                  "Blue",  "Magenta", "Cyan",  "White"};
    return names;
}

} // namespace kelvra::WorkspaceCardLogic
