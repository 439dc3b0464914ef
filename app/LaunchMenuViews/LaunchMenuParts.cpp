#include "LaunchMenuViews/LaunchMenuParts.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/GlassPanel.h"
#include "DesignSystem/SpringValue.h"
#include "DesignSystem/SymbolIcon.h"
#include "PaneOverlays/AgentMarkView.h"
#include "PaneOverlays/MenuRow.h"

namespace kelvra::LaunchMenuParts {

namespace {

using Kind = LaunchMenuEntry::Kind;

// Draws its widget moved, faded and scaled by `amount` (0 gone, 1 in place).
class MotionEffect final : public QGraphicsEffect {
public:
    MotionEffect(bool fromAbove, Qt::Corner pivot, QObject* parent)
        : QGraphicsEffect(parent), m_fromAbove(fromAbove), m_pivot(pivot) {}
    void setAmount(double amount) {
        m_amount = amount;
        update();
    }

protected:
    void draw(QPainter* painter) override {
        const double amount = std::clamp(m_amount, 0.0, 1.0);
        if (amount <= 0)
            return;
        QPoint origin;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::NoPad);
        const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
        const QPointF corner = m_pivot == Qt::TopLeftCorner    ? bounds.topLeft()
                               : m_pivot == Qt::TopRightCorner ? bounds.topRight()
                               : m_pivot == Qt::BottomLeftCorner ? bounds.bottomLeft()
                                                                 : bounds.bottomRight();
        const double scale = Transition::scale + (1 - Transition::scale) * amount;
        const double shift = (m_fromAbove ? -Transition::slide : Transition::slide) * (1 - amount);
        painter->save();
        painter->setOpacity(painter->opacity() * amount);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(corner + QPointF(0, shift));
        painter->scale(scale, scale);
        painter->translate(-corner);
        painter->drawPixmap(origin, picture);
        painter->restore();
    }

private:
    bool m_fromAbove;
    Qt::Corner m_pivot;
    double m_amount = 0;
};

// A picture of a menu that went, leaving where it stood.
class LeavingMenu final : public QWidget {
public:
    LeavingMenu(QPixmap picture, const QRect& geometry, QWidget* parent) : QWidget(parent), m_picture(std::move(picture)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(geometry);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawPixmap(rect(), m_picture);
    }

private:
    QPixmap m_picture;
};

void animate(QWidget* widget, bool fromAbove, Qt::Corner pivot, double from, double to, bool deleteAtEnd) {
    auto* effect = new MotionEffect(fromAbove, pivot, widget);
    effect->setAmount(from);
    widget->setGraphicsEffect(effect);
    auto* amount = new SpringValue(DS::structural(), from, widget);
    QPointer<QWidget> target(widget);
    QObject::connect(amount, &SpringValue::changed, widget, [effect, amount] { effect->setAmount(amount->value()); });
    QObject::connect(amount, &SpringValue::settled, widget, [target, deleteAtEnd] {
        if (!target)
            return;
        if (deleteAtEnd)
            target->deleteLater();
        else
            target->setGraphicsEffect(nullptr);
    });
    amount->setTarget(to);
}

} // namespace

MenuText::MenuText(QString text, double points, QFont::Weight weight, QColor color, Qt::TextElideMode elide,
                   QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_color(std::move(color)), m_elide(elide) {
    setFont(DesignPaint::font(points, weight));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize MenuText::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text) + 1, metrics.height()};
}

QSize MenuText::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {std::min(sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("\u2026")) * 3), metrics.height()};
}

void MenuText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(m_color);
    const QString shown = QFontMetrics(font()).elidedText(m_text, m_elide, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

SymbolMark::SymbolMark(QString symbol, double points, QColor color, int frameWidth, int leadingPadding)
    : m_symbol(std::move(symbol)), m_points(points), m_color(std::move(color)), m_padding(leadingPadding) {
    setFixedSize(frameWidth + leadingPadding, int(std::ceil(points)) + 2);
}

void SymbolMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SymbolIcon::paint(painter, QRectF(rect()).adjusted(m_padding, 0, 0, 0), m_symbol, m_points, m_color);
}

QWidget* hairline(const Theme& theme) {
    auto* rule = new QWidget;
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, theme.isDark ? QColor(255, 255, 255, int(std::lround(0.07 * 255)))
                                                    : QColor(0, 0, 0, int(std::lround(0.08 * 255))));
    rule->setPalette(palette);
    return rule;
}

QWidget* section(QWidget* parent) {
    auto* stack = new QWidget(parent);
    auto* layout = new QVBoxLayout(stack);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(1);
    return stack;
}

QWidget* notice(const QString& text, double points, const Theme& theme, int sides, int ends) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(sides, ends, sides, ends);
    layout->addWidget(new MenuText(text, points, QFont::Normal, DesignPaint::withOpacity(theme.foreground, 0.55)));
    return holder;
}

QWidget* icon(const LaunchMenuEntry& entry, const QString& symbol, const Theme& theme, double size, int frameWidth) {
    if (entry.kind == Kind::agent) {
        auto* frame = new QWidget;
        frame->setFixedSize(frameWidth, int(std::ceil(size)));
        auto* mark = new AgentMarkView(entry.choice->agent, theme, size, frame);
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        mark->move((frameWidth - mark->width()) / 2, 0);
        return frame;
    }
    return new SymbolMark(symbol, size - 3, DesignPaint::withOpacity(theme.foreground, 0.55), frameWidth);
}

void addActionContent(MenuRow& row, const LaunchMenuEntry& entry, const QString& title, const QString& symbol,
                      const Theme& theme) {
    const bool pinned = entry.kind == Kind::agent && entry.choice->isAlternative();
    if (pinned) {
        row.addContent(new SymbolMark(QStringLiteral("person.crop.circle"), 11,
                                      DesignPaint::withOpacity(entry.choice->agent.brandColor(), 0.8), 18, 14));
        row.addContent(new MenuText(QString::fromStdString(entry.choice->accountLabel.value_or("")), 11.5, QFont::Normal,
                                    DesignPaint::withOpacity(theme.foreground, 0.55)));
    } else {
        row.addContent(icon(entry, symbol, theme, 15, 18));
        const double titleOpacity = entry.kind == Kind::agentSettings ? 0.55 : 1.0;
        row.addContent(new MenuText(title, 12, QFont::Medium, DesignPaint::withOpacity(theme.foreground, titleOpacity)));
        if (entry.kind == Kind::agent && entry.choice->accountLabel)
            row.addContent(new MenuText(QString::fromStdString(*entry.choice->accountLabel), 11, QFont::Normal,
                                        DesignPaint::withOpacity(theme.foreground, 0.35)));
    }
    row.contentLayout()->addStretch(1);
}

void fitToRows(QWidget* view, QWidget* panel, QWidget* body, QWidget* sections) {
    body->layout()->addWidget(sections);
    // Shown now rather than on the next turn, so the sizes below count the new rows.
    sections->show();
    body->adjustSize();
    panel->adjustSize();
    view->adjustSize();
}

QRect panelGeometry(const QWidget* view, const GlassPanel* panel) {
    const QRectF shown = panel->panelRect();
    return QRect(panel->mapTo(view, shown.topLeft().toPoint()), shown.size().toSize());
}

void Transition::enter(QWidget* menu, bool fromAbove, Qt::Corner pivot) { animate(menu, fromAbove, pivot, 0, 1, false); }

void Transition::leave(QWidget* menu, bool fromAbove, Qt::Corner pivot) {
    if (!menu->isVisible() || !menu->parentWidget())
        return;
    auto* picture = new LeavingMenu(menu->grab(), menu->geometry(), menu->parentWidget());
    picture->show();
    picture->raise();
    animate(picture, fromAbove, pivot, 1, 0, true);
}

} // namespace kelvra::LaunchMenuParts

#include "moc_LaunchMenuParts.cpp"
