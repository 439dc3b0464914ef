#include "PaneViews/PaneAccountChip.h"

#include <QPainter>
#include <QPainterPath>

#include "AppModel/AppModel.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/PlainText.h"

namespace kelvra {

namespace {

QFont labelFont() {
    return DesignPaint::font(PaneAccountChip::labelPoints, QFont::DemiBold);
}

} // namespace

PaneAccountChip::PaneAccountChip(AppModel& app, const Uuid& paneID, PaneAgentAccount account, bool compact,
                                 QWidget* parent)
    : QAbstractButton(parent), m_app(app), m_paneID(paneID), m_account(account), m_compact(compact) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, &PaneAccountChip::openMenu);
    connect(&app.agentAccounts(), &AgentAccountsModel::stateChanged, this, &PaneAccountChip::refresh);
    connect(&app, &AppModel::themeChanged, this, &PaneAccountChip::refresh);
    refresh();
}

void PaneAccountChip::setCompact(bool compact) {
    if (m_compact == compact)
        return;
    m_compact = compact;
    refresh();
}

PaneAccountChipContent PaneAccountChip::content() const {
    return PaneAccountChipContent::make(m_account, m_app.agentAccounts());
}

void PaneAccountChip::refresh() {
    const PaneAccountChipContent now = content();
    m_label = QString::fromStdString(now.label);
    // The account name is the user's text: never markup.
    setToolTip(plainToolTip(QString::fromStdString(now.toolTip)));
    updateGeometry();
    update();
}

QSize PaneAccountChip::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    double width = iconPoints + 2 * horizontalPadding;
    if (!m_compact)
        width += spacing + metrics.horizontalAdvance(m_label);
    const double height = std::max(iconPoints, metrics.height()) + 2 * verticalPadding;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void PaneAccountChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = m_app.theme();
    const QRectF capsule = QRectF(rect());
    const double radius = capsule.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(capsule, radius, radius);
    painter.fillPath(shape, DesignPaint::neutral(theme, (theme.isDark ? 0.08 : 0.07) * 0.7));
    DesignPaint::strokeInside(painter, capsule, radius, 0.5, DesignPaint::neutral(theme, 0.12));

    const QColor foreground = cliAgent(m_account.kind).chartColor(theme).toQColor();
    const QRectF content = capsule.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    m_icon.paint(painter, QRectF(content.left(), content.top(), iconPoints, content.height()),
                 QStringLiteral("person.crop.circle"), iconPoints, foreground);
    if (m_compact)
        return;
    const QRectF text(content.left() + iconPoints + spacing, content.top(),
                      std::max(0.0, content.width() - iconPoints - spacing), content.height());
    painter.setFont(labelFont());
    painter.setPen(foreground);
    const QString shown = painter.fontMetrics().elidedText(m_label, Qt::ElideRight, int(std::ceil(text.width())));
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

QMenu* PaneAccountChip::makeMenu() {
    const PaneAccountChipContent now = content();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Shown as a plain, unselectable heading; the account name in it stays text.
    QAction* header = menu->addAction(plainMenuText(QString::fromStdString(now.menuHeader)));
    header->setEnabled(false);
    for (const PaneAccountChipContent::Row& row : now.rows) {
        const AgentAccountSelection selection = row.selection;
        menu->addAction(plainMenuText(QString::fromStdString(row.title)), this,
                        [this, selection] { m_app.continueAgent(m_paneID, selection, QSizeF(0, 0)); });
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Manage accounts\u2026"), this,
                    [this] { m_app.openSettings(SettingsCategory::accounts); });
    return menu;
}

void PaneAccountChip::openMenu() {
    if (m_menu)
        m_menu->close();
    m_menu = makeMenu();
    m_menu->popup(mapToGlobal(QPoint(0, height())));
}

} // namespace kelvra

#include "moc_PaneAccountChip.cpp"
