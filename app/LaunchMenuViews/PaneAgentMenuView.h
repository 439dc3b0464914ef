#pragma once

#include <QWidget>

#include <optional>
#include <vector>

#include "LaunchMenus/PaneAgentMenu.h"

namespace kelvra {

class AppModel;
class GlassPanel;
class MenuRow;
namespace ModalCardParts {
class ShownKeyMonitor;
}

// The pane agent menu's card: "New pane" over "New Terminal" and a row per installed agent and
// login (or "No agents detected" and "Agent settings…"), 236 wide on a glass panel. While it is
// shown it has the keyboard through a key monitor, holding the modal key capture. The widget is
// larger than the panel by the panel's shadow margins.
class PaneAgentMenuView final : public QWidget {
    Q_OBJECT
public:
    PaneAgentMenuView(AppModel& app, const Uuid& pane, QSizeF gridSize,
                      std::optional<std::vector<CLIAgent>> initialAgents = std::nullopt, PaneAgentMenu::Scan scan = {},
                      QWidget* parent = nullptr);
    ~PaneAgentMenuView() override;

    PaneAgentMenu& menu() { return m_menu; }
    // The rows in entry order: row i shows entries()[i].
    const std::vector<MenuRow*>& rows() const { return m_rows; }
    QRect panelGeometry() const;
    bool capturesKeys() const;

private:
    void rebuild();
    void refreshSelection();
    MenuRow* row(const PaneAgentMenu::Entry& entry, int index);

    AppModel& m_app;
    PaneAgentMenu m_menu;
    GlassPanel* m_panel;
    QWidget* m_body;
    QWidget* m_sections = nullptr;
    std::vector<MenuRow*> m_rows;
    ModalCardParts::ShownKeyMonitor* m_keys;
};

} // namespace kelvra
