#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <optional>
#include <vector>

#include "AppModel/AppPage.h"
#include "DesignSystem/SpringValue.h"

namespace kelvra {

class AppModel;

// One row of the navigation menu: a page's symbol and title, its description as hover help, and
// its accessory (the running-sessions badge on the dashboard, the "soon" tag on plugins). A click
// opens the page, or closes it when it is the one shown. Selection follows the model.
class SidebarNavRow final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int rowHeight = 36;

    SidebarNavRow(AppModel& app, AppPage page, QWidget* parent = nullptr);

    AppPage page() const { return m_page; }
    bool isSelected() const;
    bool hovering() const { return m_hovering; }
    int badgeCount() const { return m_badgeCount; }
    void setBadgeCount(int count);

    // The badge's text: none below 1, "99+" from 100.
    static std::optional<QString> badgeText(int count);
    static QString badgeHelp(int count);
    // The badge's frame, empty while it is not shown (row coordinates).
    QRectF badgeRect() const;

    QSize sizeHint() const override;

    // Where the row's looks stand: 0 plain, 1 hovered or selected (both move with the hover
    // spring); the badge's presence (0 gone, 1 there, on the bouncy spring) and the roll of its
    // digits after a change of count (0 the old count, 1 the new one).
    double hoverAmount() const { return m_hoverAmount.value(); }
    double selectionAmount() const { return m_selectionAmount.value(); }
    double badgePresence() const { return m_badgePresence.value(); }
    double badgeRoll() const { return m_badgeRoll.value(); }
    void finishAnimations();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    QSizeF accessorySize() const;
    // The count the badge shows: the current one, or while it leaves the last one it showed.
    int shownBadgeCount() const;
    void paintBadge(QPainter& painter, const QColor& textColor);

    AppModel& m_app;
    AppPage m_page;
    int m_badgeCount = 0;
    int m_previousBadgeCount = 0;
    bool m_hovering = false;
    SpringValue m_hoverAmount;
    SpringValue m_selectionAmount;
    SpringValue m_badgePresence;
    SpringValue m_badgeRoll;
};

// The column of page rows at the top of the workspace sidebar, in page order; the dashboard row
// counts the agent sessions running in all workspaces.
class SidebarNavMenu final : public QWidget {
    Q_OBJECT

public:
    explicit SidebarNavMenu(AppModel& app, QWidget* parent = nullptr);

    const std::vector<SidebarNavRow*>& rows() const { return m_rows; }
    SidebarNavRow* row(AppPage page) const;

private:
    void refresh();

    AppModel& m_app;
    std::vector<SidebarNavRow*> m_rows;
};

} // namespace kelvra
