#pragma once

#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QWidget>

#include <optional>

#include "LaunchMenus/PaneAgentMenu.h"

namespace kelvra {

class AppModel;
class PaneAgentMenuView;

// Shows the pane agent menu of the pane the model names at that pane's new-agent button (the
// anchors the headers publish under the covered widget): an invisible layer that closes the menu
// on a click outside the card, and the card below the button (above when only that fits). A menu
// for another pane is a new card. The card's last measured size serves the next placement, also
// of the next opening. Made by the root view as a child of the widget to cover; hidden, and
// taking no clicks, while no card is shown.
class PaneAgentMenuOverlay final : public QWidget {
    Q_OBJECT
public:
    PaneAgentMenuOverlay(AppModel& app, QWidget* window);

    PaneAgentMenuView* card() const;
    QSizeF menuSize() const { return m_menuSize; }
    // Tests name the agents instead of scanning the search path.
    void setAgentScan(PaneAgentMenu::Scan scan) { m_scan = std::move(scan); }
    // Looks the anchors up again and moves the card to its pane's button.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void dropCard();
    void place();

    AppModel& m_app;
    PaneAgentMenu::Scan m_scan;
    QPointer<PaneAgentMenuView> m_card;
    std::optional<Uuid> m_cardPane;
    std::optional<QRect> m_anchor;
    QSizeF m_menuSize = PaneAgentMenu::estimatedSize;
    bool m_below = true;
};

} // namespace kelvra
