#include "CrewViews/CrewMailButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include "AppModel/AppModel.h"
#include "Crew/CrewModel.h"
#include "CrewViews/CrewMailView.h"
#include "CrewViews/CrewPopover.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/SymbolIcon.h"

namespace kelvra {

using namespace DesignPaint;

namespace {

constexpr double kMailPadding = 6;
constexpr double kMailSpacing = 3;
constexpr double kEnvelope = 8;
constexpr double kMailRadius = 7.5;

QFont countFont() {
    QFont font = DesignPaint::font(9.5, QFont::Bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace

CrewMailButton::CrewMailButton(AppModel& app, CrewMember member, QWidget* parent)
    : QAbstractButton(parent), m_app(app), m_member(std::move(member)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { setOpen(!isOpen()); });
    CrewModel& crew = app.crew();
    connect(&crew, &CrewModel::mailChanged, this, &CrewMailButton::refresh);
    connect(&crew, &CrewModel::changed, this, &CrewMailButton::refresh);
    connect(&crew, &CrewModel::mailRevealChanged, this, &CrewMailButton::takeReveal);
    connect(&app, &AppModel::themeChanged, this, &CrewMailButton::refresh);
    refresh();
}

CrewMailButton::~CrewMailButton() {
    if (m_popover) {
        CrewPopover* popover = m_popover;
        m_popover = nullptr;
        delete popover;
    }
}

void CrewMailButton::setMember(CrewMember member) {
    m_member = std::move(member);
    refresh();
}

QString CrewMailButton::helpText(const QString& name, int count, std::optional<CrewMailWait> wait) {
    QString text = count == 1 ? QStringLiteral("1 message for ") + name
                              : QString::number(count) + QStringLiteral(" messages for ") + name;
    if (wait == CrewMailWait::held)
        return text + QStringLiteral(", waiting for you to hand over");
    if (wait == CrewMailWait::personWriting)
        return text + QStringLiteral(", waiting until your own text is sent");
    return text + QStringLiteral(", on the way");
}

QColor CrewMailButton::tint() const {
    const Theme& theme = m_app.theme();
    return m_app.crew().mailWait(m_member.paneID) == CrewMailWait::held ? theme.ansiNormal[3].toQColor()
                                                                          : theme.accent.toQColor();
}

int CrewMailButton::count() const { return int(m_app.crew().waitingMail(m_member.paneID).size()); }

CrewMailView* CrewMailButton::mailView() const {
    return m_popover ? qobject_cast<CrewMailView*>(m_popover->content()) : nullptr;
}

void CrewMailButton::refresh() {
    const QString name = QString::fromStdString(m_member.name);
    setToolTip(helpText(name, count(), m_app.crew().mailWait(m_member.paneID)));
    setAccessibleName(toolTip());
    updateGeometry();
    update();
}

void CrewMailButton::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    // A request made while this pane showed no button is taken now.
    takeReveal();
}

void CrewMailButton::takeReveal() {
    if (!isVisible())
        return;
    if (m_app.crew().takeMailReveal(m_member.paneID))
        setOpen(true);
}

void CrewMailButton::setOpen(bool open) {
    if (open == isOpen())
        return;
    if (!open) {
        CrewPopover::dismiss(m_popover);
        return;
    }
    m_popover = new CrewPopover(this, [this] {
        if (m_popover)
            setOpen(false);
    });
    m_popover->present(new CrewMailView(m_app, m_member, [this] { setOpen(false); }));
}

QSize CrewMailButton::sizeHint() const {
    const double digits = QFontMetricsF(countFont()).horizontalAdvance(QString::number(count()));
    return {int(std::ceil(2 * kMailPadding + kEnvelope + kMailSpacing + digits)), int(buttonHeight)};
}

void CrewMailButton::paintEvent(QPaintEvent*) {
    const QColor color = tint();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, width(), buttonHeight);
    QColor fill = color;
    fill.setAlphaF(0.16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(area, kMailRadius, kMailRadius);
    QColor border = color;
    border.setAlphaF(0.40);
    strokeInside(painter, area, kMailRadius, 0.5, border);
    SymbolIcon::paint(painter, QRectF(kMailPadding, (buttonHeight - kEnvelope) / 2, kEnvelope, kEnvelope),
                      QStringLiteral("envelope.fill"), kEnvelope, color);
    painter.setFont(countFont());
    painter.setPen(color);
    painter.drawText(QRectF(kMailPadding + kEnvelope + kMailSpacing, 0, width(), buttonHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::number(count()));
}

} // namespace kelvra

#include "moc_CrewMailButton.cpp"
