#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "LaunchMenus/NewTabMenu.h"

class QLineEdit;
class QVBoxLayout;

namespace kelvra {

class AppModel;
class GlassPanel;
class MenuRow;
class WorkspaceTab;

// The new-tab menu's panel: a search field over the rows of the menu's entries, 288 wide on a
// glass panel. While the query filters, compact result rows; otherwise the five actions, the
// agents with their logins and the agents settings. Keys of the search field and clicks on rows go
// to the menu (NewTabMenu). The widget is larger than the panel by the panel's shadow margins.
class NewTabMenuView final : public QWidget {
    Q_OBJECT
public:
    NewTabMenuView(AppModel& app, std::shared_ptr<WorkspaceTab> tab,
                   std::optional<std::vector<CLIAgent>> initialAgents = std::nullopt, NewTabMenu::Scan scan = {},
                   QWidget* parent = nullptr);

    NewTabMenu& menu() { return m_menu; }
    QLineEdit* searchField() const { return m_search; }
    // The rows in entry order: row i shows entries()[i].
    const std::vector<MenuRow*>& rows() const { return m_rows; }
    // The panel itself within the widget.
    QRect panelGeometry() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void rebuild();
    MenuRow* actionRow(const NewTabMenu::Entry& entry, int index);
    MenuRow* resultRow(const NewTabMenu::Entry& entry, int index);

    AppModel& m_app;
    NewTabMenu m_menu;
    GlassPanel* m_panel;
    QWidget* m_body;
    QLineEdit* m_search;
    QWidget* m_sections = nullptr;
    std::vector<MenuRow*> m_rows;
    std::vector<NewTabMenu::Entry> m_shown;
    bool m_built = false;
    bool m_focusAsked = false;
};

} // namespace kelvra
