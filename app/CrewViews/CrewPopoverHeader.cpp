#include "CrewViews/CrewPopoverHeader.h"

#include <QFontMetricsF>
#include <QPainter>

#include "CrewViews/CrewViewStyle.h"
#include "DesignSystem/DesignPaint.h"

namespace kelvra {

using namespace DesignPaint;

namespace {

constexpr double kHeaderInsetX = 14;
constexpr double kHeaderTop = 12;
constexpr double kHeaderBottom = 10;
constexpr double kHeaderSpacing = 6;
constexpr double kHeaderPillHeight = 16;
constexpr double kHeaderPillInset = 6;
constexpr double kHeaderMinimumGap = 8;

} // namespace

CrewPopoverHeader::CrewPopoverHeader(QString command, QWidget* parent)
    : QWidget(parent), m_command(std::move(command)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CrewPopoverHeader::setContent(const Theme& theme, QString comment, int count) {
    m_theme = theme;
    m_comment = std::move(comment);
    m_count = count;
    update();
}

QSize CrewPopoverHeader::sizeHint() const { return {200, int(kHeaderTop + kHeaderPillHeight + kHeaderBottom)}; }

void CrewPopoverHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double lineTop = kHeaderTop;
    const QRectF line(kHeaderInsetX, lineTop, width() - 2 * kHeaderInsetX, kHeaderPillHeight);

    const QFont pillFont = DesignPaint::font(10, QFont::DemiBold, true);
    const QString countText = QString::number(m_count);
    const double pillWidth = QFontMetricsF(pillFont).horizontalAdvance(countText) + 2 * kHeaderPillInset;
    const QRectF pill(line.right() - pillWidth, line.top(), pillWidth, kHeaderPillHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CrewViewStyle::neutralTint(m_theme));
    painter.drawRoundedRect(pill, kHeaderPillHeight / 2, kHeaderPillHeight / 2);
    painter.setFont(pillFont);
    painter.setPen(withOpacity(m_theme.foreground, 0.55));
    painter.drawText(pill, Qt::AlignCenter, countText);

    const QFont commandFont = DesignPaint::font(11, QFont::DemiBold, true);
    const double commandWidth = QFontMetricsF(commandFont).horizontalAdvance(m_command);
    painter.setFont(commandFont);
    painter.setPen(m_theme.accent.toQColor());
    painter.drawText(QRectF(line.left(), line.top(), commandWidth + 1, line.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     m_command);

    const QFont commentFont = DesignPaint::font(11, QFont::Normal, true);
    const double commentLeft = line.left() + commandWidth + kHeaderSpacing;
    const double room = std::max(0.0, pill.left() - kHeaderMinimumGap - commentLeft);
    const QString shown = QFontMetricsF(commentFont).elidedText(QStringLiteral("// ") + m_comment, Qt::ElideMiddle, room);
    painter.setFont(commentFont);
    painter.setPen(withOpacity(m_theme.foreground, 0.35));
    painter.drawText(QRectF(commentLeft, line.top(), room, line.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

} // namespace kelvra
