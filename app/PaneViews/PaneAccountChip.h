#pragma once

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>

#include "AgentAccounts/PaneAccountChipContent.h"
#include "PaneViews/CachedSymbol.h"

namespace kelvra {

class AppModel;

// The capsule in a pane header that names the login the pane's Claude Code or Codex runs under,
// in the agent's chart colour. Clicking it opens a menu to continue the same agent in a new pane
// beside this one on another login of the kind, or to open the accounts settings. Compact, it
// shows the icon alone. Made by the pane card while the header plan shows the account control
// and the pane has an agent account; it reads the accounts model and the theme on every redraw.
class PaneAccountChip final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double spacing = 4;
    static constexpr double horizontalPadding = 7;
    static constexpr double verticalPadding = 3;
    static constexpr double iconPoints = 9.5;
    static constexpr double labelPoints = 10;

    PaneAccountChip(AppModel& app, const Uuid& paneID, PaneAgentAccount account, bool compact,
                    QWidget* parent = nullptr);

    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    PaneAccountChipContent content() const;
    // The menu last opened by a click, while it exists.
    QMenu* menu() const { return m_menu; }
    // Builds the menu without showing it.
    QMenu* makeMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void openMenu();

    AppModel& m_app;
    Uuid m_paneID;
    PaneAgentAccount m_account;
    bool m_compact;
    QString m_label;
    QPointer<QMenu> m_menu;
    CachedSymbol m_icon;
};

} // namespace kelvra
