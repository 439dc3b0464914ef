#include "CrewViews/CrewMailRow.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include "CrewViews/CrewViewStyle.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/SymbolIcon.h"

namespace kelvra {

using namespace DesignPaint;

namespace {

// The 16-point square "xmark" that throws one message away.
class DiscardMark final : public QAbstractButton {
public:
    DiscardMark(const Theme& theme, QWidget* parent) : QAbstractButton(parent), m_theme(theme) {
        setFixedSize(16, 16);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Discard this message"));
        setAccessibleName(QStringLiteral("Discard this message"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolIcon::paint(painter, QRectF(rect()), QStringLiteral("xmark"), 8, withOpacity(m_theme.foreground, 0.35));
    }

private:
    Theme m_theme;
};

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    CrewViewStyle::setTextColor(label, color);
    return label;
}

} // namespace

CrewMailRow::CrewMailRow(const Theme& theme, const CrewMail& mail, QWidget* parent)
    : QWidget(parent), m_theme(theme) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(5);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    m_sender = makeLabel(QString::fromStdString(mail.sender), DesignPaint::font(11.5, QFont::DemiBold), theme.foreground.toQColor(),
                         this);
    m_time = makeLabel(timeText(mail.receivedAt), DesignPaint::font(10, QFont::Normal, true), withOpacity(theme.foreground, 0.35),
                       this);
    top->addWidget(m_sender, 0, Qt::AlignVCenter);
    top->addWidget(m_time, 0, Qt::AlignVCenter);
    if (!mail.isHeld) {
        m_tag = makeLabel(QStringLiteral("on the way"), DesignPaint::font(9.5, QFont::Medium), theme.accent.toQColor(), this);
        top->addWidget(m_tag, 0, Qt::AlignVCenter);
    }
    top->addStretch(1);
    top->addSpacing(8);
    m_discard = new DiscardMark(theme, this);
    connect(m_discard, &QAbstractButton::clicked, this, &CrewMailRow::discardClicked);
    top->addWidget(m_discard, 0, Qt::AlignVCenter);
    column->addLayout(top);
    m_body = makeLabel(QString::fromStdString(mail.body), DesignPaint::font(11.5, QFont::Normal), withOpacity(theme.foreground, 0.55),
                       this);
    m_body->setWordWrap(true);
    m_body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(m_body);
}

QString CrewMailRow::timeText(const Date& receivedAt) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(receivedAt.time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().time(), QLocale::ShortFormat);
}

void CrewMailRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CrewViewStyle::neutralTint(m_theme, 0.6));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

} // namespace kelvra

#include "moc_CrewMailRow.cpp"
