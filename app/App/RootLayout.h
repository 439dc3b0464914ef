#pragma once

#include <optional>

namespace kelvra {

class AppModel;

// The widths of the main window's two sidebars and what their dividers and toggle buttons do.
// Holds only the transient drag widths; every stored value lives in the model's settings, and
// every write of them saves the settings. Widget-free so that the rules are driven directly.
class RootLayout final {
public:
    static constexpr double workspacePanelMinimum = 200;
    static constexpr double workspacePanelMaximum = 420;
    static constexpr double workspacePanelDefault = 260;
    static constexpr double toolSidebarMinimum = 288;
    static constexpr double toolSidebarDefault = 336;
    // Kept free for the centre column when the tool sidebar is sized.
    static constexpr double centreReserve = 380;

    explicit RootLayout(AppModel& app) : m_app(app) {}

    // The shown width of the workspace sidebar: the drag width while dragging, else the stored one.
    double workspacePanelWidth() const;
    // The shown width of the tool sidebar in a window `available` points wide (0: not measured).
    double toolSidebarWidth(double available) const;
    // Never below the minimum; above it, leaves the centre column its reserve.
    double clampSidebarWidth(double width, double available) const;

    // Translations are since the drag began: the stored width is the base of every change.
    void workspaceDividerChanged(double translation);
    void workspaceDividerEnded();
    void workspaceDividerDoubleTapped();
    void toolDividerChanged(double translation, double available);
    void toolDividerEnded();
    void toolDividerDoubleTapped();

    const std::optional<double>& workspacePanelDragWidth() const { return m_workspacePanelDragWidth; }
    const std::optional<double>& toolSidebarDragWidth() const { return m_toolSidebarDragWidth; }

    // The title bar row's two toggle buttons.
    void toggleWorkspacesPanel();
    // Hides the sidebar by leaving its tool (the sidebar stays enabled), or shows it on its tool,
    // the files tool when none is chosen.
    void toggleToolSidebar();

private:
    AppModel& m_app;
    std::optional<double> m_workspacePanelDragWidth;
    std::optional<double> m_toolSidebarDragWidth;
};

} // namespace kelvra
