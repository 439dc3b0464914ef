#include "SidebarViews/SidebarUpdateStrip.h"

#include <QVBoxLayout>

#include "SidebarViews/RestartToUpdatePill.h"
#include "Updates/UpdateMonitor.h"

namespace kelvra {

SidebarUpdateStrip::SidebarUpdateStrip(UpdateMonitor& monitor, Theme theme, QWidget* parent)
    : QWidget(parent), m_monitor(monitor), m_theme(std::move(theme)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(10, 0, 10, 10);
    connect(&m_monitor, &UpdateMonitor::availableUpdateChanged, this, &SidebarUpdateStrip::follow);
    follow();
}

void SidebarUpdateStrip::setTheme(Theme theme) {
    m_theme = std::move(theme);
    if (m_pill)
        m_pill->setTheme(m_theme);
}

void SidebarUpdateStrip::follow() {
    const auto& build = m_monitor.availableUpdate();
    if (build && !m_pill) {
        m_pill = new RestartToUpdatePill(m_theme, *build, this);
        connect(m_pill, &QAbstractButton::clicked, &m_monitor, &UpdateMonitor::restartToUpdate);
        layout()->addWidget(m_pill);
        m_pill->show();
    } else if (build) {
        m_pill->setBuild(*build);
    } else if (m_pill) {
        m_pill->hide();
        m_pill->deleteLater();
        m_pill = nullptr;
    }
    setVisible(m_pill != nullptr);
}

} // namespace kelvra
