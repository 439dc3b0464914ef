#include "SidebarViews/SidebarHostStatsView.h"

#include <QVBoxLayout>

#include "SidebarViews/SidebarHostStatsContent.h"
#include "Workspaces/HostStatsMonitor.h"

namespace kelvra {

SidebarHostStatsView::SidebarHostStatsView(HostStatsMonitor& monitor, Theme theme, QWidget* parent)
    : QWidget(parent), m_monitor(monitor), m_content(new SidebarHostStatsContent(std::move(theme), this)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_content);
    for (auto changed : {&HostStatsMonitor::cpuPercentChanged, &HostStatsMonitor::cpuHistoryChanged,
                         &HostStatsMonitor::footprintBytesChanged, &HostStatsMonitor::processCountChanged})
        connect(&m_monitor, changed, this, &SidebarHostStatsView::refresh);
    refresh();
    m_content->finishAnimations();
}

void SidebarHostStatsView::setTheme(Theme theme) {
    m_content->setTheme(std::move(theme));
}

void SidebarHostStatsView::refresh() {
    m_content->setFigures({m_monitor.cpuPercent(), m_monitor.cpuHistory(), m_monitor.footprintBytes(),
                           m_monitor.processCount(), HostProcessStats::physicalMemoryBytes()});
}

void SidebarHostStatsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_monitor.start();
}

void SidebarHostStatsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_monitor.stop();
}

} // namespace kelvra

#include "moc_SidebarHostStatsView.cpp"
