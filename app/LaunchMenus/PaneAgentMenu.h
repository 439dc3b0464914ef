#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "Agents/CLIAgent.h"
#include "LaunchMenus/LaunchMenuEntry.h"
#include "core/Uuid.h"

namespace kelvra {

class AppModel;

// The state and decisions of one pane's agent menu: its entries (a plain terminal, the installed
// agents on each of their logins, or the agents settings when none is installed), the keyboard
// highlight, the key table, and the split each entry asks of the model. Lives as long as one card.
// Main thread only.
class PaneAgentMenu final : public QObject {
    Q_OBJECT
public:
    using Entry = LaunchMenuEntry;
    using Scan = std::function<std::vector<CLIAgent>()>;

    static constexpr double cardWidth = 236;
    // The card's size until it has been measured once.
    static constexpr QSizeF estimatedSize{236, 240};

    PaneAgentMenu(AppModel& app, const Uuid& pane, QSizeF gridSize,
                  std::optional<std::vector<CLIAgent>> initialAgents = std::nullopt, Scan scan = {});

    // The card came up: finds the installed agents.
    void show();

    const Uuid& paneID() const { return m_pane; }
    std::optional<int> selection() const { return m_selection; }
    const std::vector<CLIAgent>& installedAgents() const { return m_installedAgents; }
    std::vector<Entry> entries() const;

    void move(int step);
    // Return: the highlighted row, else the first ("New Terminal").
    void submit();
    // Opens the entry beside the pane and closes the menu.
    void activate(const Entry& entry);
    void close();
    // A key pressed while the card shows. True: the key is consumed. Return, Enter, Escape and the
    // vertical arrows act whatever the modifiers; other keys pass on only with Ctrl held.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

    static QString helpText(const Entry& entry);

    struct Placement {
        QPointF origin;
        bool below = true; // the card stands under the button
    };
    // Where the card of `size` stands in an overlay of `overlay` size for a button at `anchor`:
    // right edges aligned, below the button unless only above fits, 8 inside the overlay's edges
    // (the left one first).
    static Placement place(const QRectF& anchor, QSizeF overlay, QSizeF size);

signals:
    void changed();

private:
    AppModel& m_app;
    Uuid m_pane;
    QSizeF m_gridSize;
    std::optional<std::vector<CLIAgent>> m_initialAgents;
    Scan m_scan;
    std::optional<int> m_selection;
    std::vector<CLIAgent> m_installedAgents;
};

} // namespace kelvra
