#pragma once

#include <QWidget>

#include "Theme/Theme.h"

namespace kelvra {

class HostStatsMonitor;
class SidebarHostStatsContent;

// The host statistics card bound to its monitor: it starts the monitor when it comes on screen,
// stops it when it leaves, and shows the monitor's figures with the machine's memory read anew
// each time. Created by the sidebar panel, which owns the monitor.
class SidebarHostStatsView final : public QWidget {
    Q_OBJECT

public:
    SidebarHostStatsView(HostStatsMonitor& monitor, Theme theme, QWidget* parent = nullptr);

    void setTheme(Theme theme);
    SidebarHostStatsContent& content() const { return *m_content; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    HostStatsMonitor& m_monitor;
    SidebarHostStatsContent* m_content;
};

} // namespace kelvra
