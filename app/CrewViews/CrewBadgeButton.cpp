#include "CrewViews/CrewBadgeButton.h"

#include <QPainter>

#include "AppModel/AppModel.h"
#include "Crew/CrewModel.h"
#include "CrewViews/CrewPopover.h"
#include "CrewViews/CrewRosterView.h"
#include "CrewViews/CrewViewStyle.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/SymbolIcon.h"

namespace kelvra {

using namespace DesignPaint;

namespace {

constexpr double kBadgeRadius = 7.5;

} // namespace

CrewBadgeButton::CrewBadgeButton(AppModel& app, CrewMember member, bool isDormant, QWidget* parent)
    : QAbstractButton(parent), m_app(app), m_member(std::move(member)), m_isDormant(isDormant) {
    setFixedSize(int(tileWidth), int(tileHeight));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] { setRosterOpen(!isRosterOpen()); });
    connect(&app, &AppModel::themeChanged, this, qOverload<>(&QWidget::update));
    setMember(m_member, m_isDormant);
}

CrewBadgeButton::~CrewBadgeButton() {
    if (m_popover) {
        // Closing from the destructor must not call back into this half-destroyed button.
        CrewPopover* popover = m_popover;
        m_popover = nullptr;
        delete popover;
    }
}

void CrewBadgeButton::setMember(CrewMember member, bool isDormant) {
    m_member = std::move(member);
    m_isDormant = isDormant;
    setToolTip(helpText(m_member, m_isDormant));
    setAccessibleName(helpText(m_member, m_isDormant));
    update();
}

QString CrewBadgeButton::helpText(const CrewMember& member, bool isDormant) {
    QString text = QString::fromStdString(member.name);
    if (member.role == CrewRole::orchestrator)
        text += QStringLiteral(" is this workspace's orchestrator");
    else if (member.worktree)
        text += QStringLiteral(" works in .worktree/") + CrewViewStyle::lastPathComponent(member.worktree->path) + QStringLiteral(" on ") +
                QString::fromStdString(member.worktree->branch);
    else
        text += QStringLiteral(" is a worker sharing the workspace's checkout");
    if (isDormant)
        text += QStringLiteral(" (no agent running)");
    return text + QStringLiteral(" — click for the crew");
}

CrewRosterView* CrewBadgeButton::roster() const {
    return m_popover ? qobject_cast<CrewRosterView*>(m_popover->content()) : nullptr;
}

void CrewBadgeButton::setRosterOpen(bool open) {
    if (open == isRosterOpen())
        return;
    if (!open) {
        CrewPopover::dismiss(m_popover);
        update();
        return;
    }
    m_popover = new CrewPopover(this, [this] {
        if (m_popover)
            setRosterOpen(false);
    });
    CrewRosterView* content = nullptr;
    if (const std::optional<Uuid> workspace = m_app.crew().workspaceID(m_member.paneID))
        content = new CrewRosterView(m_app, *workspace, m_member.paneID, [this] { setRosterOpen(false); });
    m_popover->present(content);
    update();
}

QSize CrewBadgeButton::sizeHint() const { return {int(tileWidth), int(tileHeight)}; }

void CrewBadgeButton::paintEvent(QPaintEvent*) {
    const Theme& theme = m_app.theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_isDormant ? 0.5 : 1.0);
    const QRectF tile(0, 0, tileWidth, tileHeight);
    const bool orchestrator = m_member.role == CrewRole::orchestrator;
    painter.setPen(Qt::NoPen);
    painter.setBrush(orchestrator ? withOpacity(theme.accent, 0.16) : CrewViewStyle::neutralTint(theme, 0.7));
    painter.drawRoundedRect(tile, kBadgeRadius, kBadgeRadius);
    strokeInside(painter, tile, kBadgeRadius, 0.5,
                 orchestrator ? withOpacity(theme.accent, 0.4) : neutral(theme, 0.12));
    SymbolIcon::paint(painter, tile, CrewViewStyle::roleGlyph(m_member), orchestrator ? 8.5 : 9,
                      orchestrator ? theme.accent.toQColor() : withOpacity(theme.foreground, 0.55));
}

} // namespace kelvra

#include "moc_CrewBadgeButton.cpp"
