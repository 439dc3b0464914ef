#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

#include "Agents/CLIAgent.h"
#include "LaunchMenus/NewTabMenu.h"

namespace kelvra {

class AppModel;
class NewTabMenuView;

// Shows the new-tab menu over a window's content while the model says it is open, there is an
// active workspace and a new-tab button is on screen: an invisible layer across the content that
// closes the menu on a click outside it, and the panel 6 below the button. Made by the root view
// as a child of the widget to cover; hidden, and taking no clicks, while no menu is shown.
class NewTabMenuLayer final : public QWidget {
    Q_OBJECT
public:
    NewTabMenuLayer(AppModel& app, QWidget* window);

    NewTabMenuView* menu() const;
    // Tests name the agents instead of scanning the search path.
    void setAgentScan(NewTabMenu::Scan scan) { m_scan = std::move(scan); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refresh();
    void place();
    void dropMenu();

    AppModel& m_app;
    NewTabMenu::Scan m_scan;
    QPointer<NewTabMenuView> m_menu;
};

} // namespace kelvra
