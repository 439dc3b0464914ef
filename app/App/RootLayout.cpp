#include "App/RootLayout.h"

#include <algorithm>

#include "AppModel/AppModel.h"

namespace kelvra {

namespace {

double clampWorkspacePanel(double width) {
    return std::clamp(width, RootLayout::workspacePanelMinimum, RootLayout::workspacePanelMaximum);
}

} // namespace

double RootLayout::workspacePanelWidth() const {
    return clampWorkspacePanel(m_workspacePanelDragWidth.value_or(m_app.settings().workspacePanelWidth));
}

double RootLayout::toolSidebarWidth(double available) const {
    return clampSidebarWidth(m_toolSidebarDragWidth.value_or(m_app.settings().toolSidebarWidth), available);
}

double RootLayout::clampSidebarWidth(double width, double available) const {
    const double lower = width > toolSidebarMinimum ? width : toolSidebarMinimum;
    if (!(available > 0))
        return lower;
    const double reserve = centreReserve + (m_app.settings().showVerticalTabsPanel ? workspacePanelWidth() : 0);
    const double upper = available - reserve >= toolSidebarMinimum ? available - reserve : toolSidebarMinimum;
    return std::min(upper, lower);
}

void RootLayout::workspaceDividerChanged(double translation) {
    m_workspacePanelDragWidth = clampWorkspacePanel(m_app.settings().workspacePanelWidth + translation);
}

void RootLayout::workspaceDividerEnded() {
    if (!m_workspacePanelDragWidth)
        return;
    AppSettings settings = m_app.settings();
    settings.workspacePanelWidth = *m_workspacePanelDragWidth;
    m_workspacePanelDragWidth.reset();
    m_app.setSettings(std::move(settings));
}

void RootLayout::workspaceDividerDoubleTapped() {
    AppSettings settings = m_app.settings();
    settings.workspacePanelWidth = workspacePanelDefault;
    m_app.setSettings(std::move(settings));
}

// Dragging to the left widens the sidebar.
void RootLayout::toolDividerChanged(double translation, double available) {
    m_toolSidebarDragWidth = clampSidebarWidth(m_app.settings().toolSidebarWidth - translation, available);
}

void RootLayout::toolDividerEnded() {
    if (!m_toolSidebarDragWidth)
        return;
    AppSettings settings = m_app.settings();
    settings.toolSidebarWidth = *m_toolSidebarDragWidth;
    m_toolSidebarDragWidth.reset();
    m_app.setSettings(std::move(settings));
}

void RootLayout::toolDividerDoubleTapped() {
    AppSettings settings = m_app.settings();
    settings.toolSidebarWidth = toolSidebarDefault;
    m_app.setSettings(std::move(settings));
}

void RootLayout::toggleWorkspacesPanel() {
    AppSettings settings = m_app.settings();
    settings.showVerticalTabsPanel = !settings.showVerticalTabsPanel;
    m_app.setSettings(std::move(settings));
}

void RootLayout::toggleToolSidebar() {
    if (m_app.settings().showToolSidebar && m_app.activeSidebarTool()) {
        m_app.setActiveSidebarTool(std::nullopt);
        return;
    }
    AppSettings settings = m_app.settings();
    settings.showToolSidebar = true;
    m_app.setSettings(std::move(settings));
    if (!m_app.activeSidebarTool())
        m_app.setActiveSidebarTool(SidebarTool::files);
}

} // namespace kelvra
