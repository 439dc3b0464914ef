#include "SidebarViews/WhatsNewCard.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPainter>
#include <QRadialGradient>
#include <QTextLayout>

#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/SymbolIcon.h"
#include "SidebarViews/SidebarMotionEffect.h"

namespace kelvra {

namespace {

constexpr int cardPadding = 12;
constexpr int headerHeight = 22;
constexpr int sectionGap = 8;
constexpr int linkHeight = 16;

QString whatsNewText(const char* text) { return QCoreApplication::translate("WhatsNewCard", text); }

QFont noteTitleFont() { return DesignPaint::font(12, QFont::DemiBold); }
QFont noteSummaryFont() { return DesignPaint::font(10.5, QFont::Normal); }
QFont noteCaptionFont() {
    QFont font = DesignPaint::font(9.5, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    return font;
}
QFont noteChipFont() { return DesignPaint::font(9, QFont::DemiBold, true); }
double noteSummaryLineHeight() { return QFontMetricsF(noteSummaryFont()).height() + 1.5; }

// "See more" and its chevron, which steps 2 points right under the pointer.
class SeeMoreLink final : public QAbstractButton {
public:
    SeeMoreLink(const Theme* theme, QWidget* parent) : QAbstractButton(parent), m_theme(theme) {
        setText(whatsNewText("See more"));
        setToolTip(whatsNewText("Read the full release story"));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(DesignPaint::font(10.5, QFont::DemiBold));
        return {int(std::ceil(metrics.horizontalAdvance(text()) + 16)), linkHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool hovered = underMouse();
        const QColor ink = DesignPaint::withOpacity(m_theme->accent, hovered ? 1.0 : 0.85);
        const QFont font = DesignPaint::font(10.5, QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(ink);
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
        painter.drawText(QRectF(0, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        SymbolIcon::paint(painter, QRectF(textWidth + 3 + (hovered ? 2 : 0), 0, 8, height()),
                          QStringLiteral("chevron.right"), 8, ink);
    }
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    const Theme* m_theme;
};

} // namespace

WhatsNewCard::WhatsNewCard(ReleaseNote note, Theme theme, std::function<void()> onOpen,
                           std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), m_note(std::move(note)), m_theme(std::move(theme)), m_presence(DS::bouncy(), 1, this) {
    connect(&m_presence, &SpringValue::changed, this, &WhatsNewCard::applyPresence);
    connect(&m_presence, &SpringValue::settled, this, &WhatsNewCard::presenceSettled);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(whatsNewText("What's new in Kelvra ") + m_note.version + QStringLiteral(": ") + m_note.title);
    m_link = new SeeMoreLink(&m_theme, this);
    connect(m_link, &QAbstractButton::clicked, this, [onOpen] { onOpen(); });
    m_dismiss = new IconButtonBody({m_theme, 20}, QStringLiteral("xmark"), this);
    m_dismiss->setToolTip(whatsNewText("Hide until the next version"));
    m_dismiss->setAccessibleName(whatsNewText("Dismiss What's New"));
    m_dismiss->hide();
    connect(m_dismiss, &QAbstractButton::clicked, this, [onDismiss] { onDismiss(); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void WhatsNewCard::setTheme(Theme theme) {
    m_theme = std::move(theme);
    m_dismiss->setStyle({m_theme, 20});
    update();
}

QStringList WhatsNewCard::wrapped(const QString& text, const QFont& font, double width, int maxLines) {
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    int consumed = 0;
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (consumed < text.size() && !lines.isEmpty())
        lines.back() = QFontMetricsF(font).elidedText(lines.back() + QStringLiteral(" …") + text.mid(consumed),
                                                      Qt::ElideRight, width);
    return lines;
}

int WhatsNewCard::heightForWidth(int width) const {
    const double inner = width - 2 * cardPadding;
    const int titleLines = int(wrapped(m_note.title, noteTitleFont(), inner, 2).size());
    const int summaryLines = int(wrapped(m_note.summary, noteSummaryFont(), inner, 2).size());
    const double height = cardPadding + headerHeight + sectionGap + titleLines * QFontMetricsF(noteTitleFont()).height() +
                          4 + summaryLines * noteSummaryLineHeight() + sectionGap + linkHeight + cardPadding;
    return int(std::ceil(height));
}

QSize WhatsNewCard::sizeHint() const { return {220, heightForWidth(220)}; }

void WhatsNewCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

void WhatsNewCard::layoutControls() {
    m_dismiss->adjustSize();
    m_dismiss->move(width() - cardPadding - m_dismiss->width() + 4, cardPadding + (headerHeight - m_dismiss->height()) / 2);
    m_link->adjustSize();
    m_link->move(cardPadding, height() - cardPadding - linkHeight);
}

void WhatsNewCard::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    m_hovering = true;
    m_dismiss->show();
    update();
}

void WhatsNewCard::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_hovering = false;
    m_dismiss->hide();
    update();
}

void WhatsNewCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = 12;
    painter.setPen(Qt::NoPen);
    painter.setBrush(DesignPaint::neutral(m_theme, m_theme.isDark ? 0.04 : 0.03));
    painter.drawRoundedRect(frame, radius, radius);
    QRadialGradient glow(frame.topLeft(), frame.width());
    glow.setColorAt(0, DesignPaint::withOpacity(m_theme.accent, m_hovering ? 0.16 : 0.11));
    glow.setColorAt(1, DesignPaint::withOpacity(m_theme.accent, 0));
    painter.setBrush(glow);
    painter.drawRoundedRect(frame, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(DesignPaint::withOpacity(m_theme.accent, m_hovering ? 0.4 : 0.28), 1));
    painter.drawRoundedRect(frame, radius, radius);

    // Header: the sparkles tile, the caption and the version chip.
    const double top = cardPadding;
    const QRectF tile(cardPadding, top, 22, 22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DesignPaint::withOpacity(m_theme.accent, 0.14));
    painter.drawRoundedRect(tile, 6, 6);
    SymbolIcon::paint(painter, tile, QStringLiteral("sparkles"), 12, m_theme.accent.toQColor());
    const QFont caption = noteCaptionFont();
    painter.setFont(caption);
    painter.setPen(DesignPaint::withOpacity(m_theme.foreground, 0.35));
    const QString captionText = whatsNewText("WHAT'S NEW");
    const double captionX = tile.right() + 8;
    const double captionWidth = QFontMetricsF(caption).horizontalAdvance(captionText);
    painter.drawText(QRectF(captionX, top, captionWidth + 2, headerHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     captionText);
    const QFont chip = noteChipFont();
    const double chipWidth = QFontMetricsF(chip).horizontalAdvance(m_note.version) + 12;
    const QRectF chipRect(captionX + captionWidth + 8, top + 4, chipWidth, headerHeight - 8);
    painter.setBrush(DesignPaint::withOpacity(m_theme.accent, 0.12));
    painter.setPen(QPen(DesignPaint::withOpacity(m_theme.accent, 0.28), 1));
    painter.drawRoundedRect(chipRect, chipRect.height() / 2, chipRect.height() / 2);
    painter.setFont(chip);
    painter.setPen(m_theme.accent.toQColor());
    painter.drawText(chipRect, Qt::AlignCenter, m_note.version);

    const double inner = width() - 2 * cardPadding;
    double y = top + headerHeight + sectionGap;
    painter.setFont(noteTitleFont());
    painter.setPen(DesignPaint::withOpacity(m_theme.foreground, 0.95));
    const double titleLine = QFontMetricsF(noteTitleFont()).height();
    for (const QString& line : wrapped(m_note.title, noteTitleFont(), inner, 2)) {
        painter.drawText(QRectF(cardPadding, y, inner, titleLine), Qt::AlignVCenter | Qt::AlignLeft, line);
        y += titleLine;
    }
    y += 4;
    painter.setFont(noteSummaryFont());
    painter.setPen(DesignPaint::withOpacity(m_theme.foreground, 0.55));
    for (const QString& line : wrapped(m_note.summary, noteSummaryFont(), inner, 2)) {
        painter.drawText(QRectF(cardPadding, y, inner, noteSummaryLineHeight()), Qt::AlignVCenter | Qt::AlignLeft, line);
        y += noteSummaryLineHeight();
    }
}

void WhatsNewCard::enter() {
    m_leaving = false;
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    if (!parentWidget() || !parentWidget()->isVisible()) {
        m_presence.snapTo(1);
        return;
    }
    m_presence.snapTo(0);
    m_presence.setTarget(1, DS::bouncy());
    applyPresence();
}

void WhatsNewCard::leave() {
    m_leaving = true;
    // Clicks pass through a card that is on its way out.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    if (!isVisible()) {
        m_presence.snapTo(0);
        return;
    }
    m_presence.setTarget(0, DS::bouncy());
    applyPresence();
}

void WhatsNewCard::applyPresence() {
    if (!m_presence.isMoving())
        return;
    if (!m_motion) {
        m_motion = new SidebarMotionEffect(this);
        // Room for the slide from below the bottom edge.
        m_motion->setReach(QMarginsF(0, 0, 0, height()));
        setGraphicsEffect(m_motion);
    }
    const double amount = m_presence.value();
    m_motion->set(amount, enteringScale + (1 - enteringScale) * amount, QPointF(0.5, 1),
                  QPointF(0, height() * (1 - amount)));
}

void WhatsNewCard::presenceSettled() {
    if (m_motion)
        setGraphicsEffect(nullptr);
    if (m_leaving) {
        hide();
        deleteLater();
    }
}

} // namespace kelvra
