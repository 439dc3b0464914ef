#include "TerminalViews/TerminalFindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/SpringValue.h"
#include "DesignSystem/GlassPanel.h"
#include "DesignSystem/IconButtonStyle.h"
#include "DesignSystem/SymbolIcon.h"
#include "Terminal/TerminalFindModel.h"

namespace kelvra {

namespace {
constexpr double kFindCornerRadius = 12;
} // namespace

FindToggleButton::FindToggleButton(const QString& label, const Theme& theme, const QString& help, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_on(new SpringValue(DS::hover(), 0, this)) {
    setText(label);
    setCheckable(true);
    connect(this, &QAbstractButton::toggled, this, [this](bool on) { m_on->setTarget(on ? 1 : 0); });
    connect(m_on, &SpringValue::changed, this, qOverload<>(&QWidget::update));
    setToolTip(help);
    setCursor(Qt::PointingHandCursor);
    setFont(DesignPaint::font(10, QFont::DemiBold, true));
    setFocusPolicy(Qt::NoFocus);
}

void FindToggleButton::setTheme(const Theme& theme) {
    m_theme = theme;
    update();
}

QSize FindToggleButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSizeF(metrics.horizontalAdvance(text()) + 10, metrics.height() + 6).toSize();
}

double FindToggleButton::onAmount() const { return m_on->value(); }

void FindToggleButton::finishAnimation() { m_on->snapTo(isChecked() ? 1 : 0); }

void FindToggleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double on = std::clamp(m_on->value(), 0.0, 1.0);
    const QColor offFace =
        (m_theme.isDark ? Color::grey(1).withOpacity(0.08) : Color::grey(0).withOpacity(0.07)).toQColor();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(shape, DesignPaint::lerp(offFace, m_theme.accent.withOpacity(0.14).toQColor(), on));
    painter.setFont(font());
    painter.setPen(DesignPaint::lerp(m_theme.foreground.withOpacity(0.35).toQColor(), m_theme.accent.toQColor(), on));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

TerminalFindBar::TerminalFindBar(TerminalFindModel& model, const Theme& theme, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_model(model), m_theme(theme), m_callbacks(std::move(callbacks)), m_glass(new QLabel(this)),
      m_field(new QLineEdit(this)), m_counter(new QLabel(this)), m_divider(new QWidget(this)),
      m_case(new FindToggleButton(QStringLiteral("Aa"), theme, QStringLiteral("Match case"), this)),
      m_previous(new IconButtonBody(IconButtonStyle{theme, 20}, QStringLiteral("chevron-up"), this)),
      m_next(new IconButtonBody(IconButtonStyle{theme, 20}, QStringLiteral("chevron.down"), this)),
      m_close(new IconButtonBody(IconButtonStyle{theme, 20}, QStringLiteral("xmark"), this)) {
    auto* row = new QHBoxLayout(this);
    const QMargins shadow = GlassPanel::shadowMargins();
    row->setContentsMargins(shadow.left() + 10, shadow.top() + 6, shadow.right() + 10, shadow.bottom() + 6);
    row->setSpacing(8);
    m_glass->setFixedSize(14, 14);
    m_field->setFrame(false);
    m_field->setPlaceholderText(QStringLiteral("Find"));
    m_field->setFont(DesignPaint::font(12, QFont::Normal));
    m_field->setFixedWidth(150);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->installEventFilter(this);
    m_counter->setFont(DesignPaint::font(10, QFont::Normal, true));
    m_counter->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_divider->setFixedSize(1, 14);
    m_divider->setAutoFillBackground(true);
    m_previous->setToolTip(QStringLiteral("Previous match"));
    m_next->setToolTip(QStringLiteral("Next match"));
    m_close->setToolTip(QStringLiteral("Close find"));
    for (QAbstractButton* button : {m_previous, m_next, m_close})
        button->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_glass);
    row->addWidget(m_field);
    row->addWidget(m_counter);
    row->addWidget(m_divider);
    row->addWidget(m_case);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(m_close);

    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setQuery(text); });
    connect(m_case, &QAbstractButton::clicked, this, [this] { m_model.setCaseSensitive(!m_model.caseSensitive()); });
    connect(m_previous, &QAbstractButton::clicked, this, [this] { m_callbacks.onPrevious(); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { m_callbacks.onNext(); });
    connect(m_close, &QAbstractButton::clicked, this, [this] { m_callbacks.onClose(); });
    for (auto signal : {&TerminalFindModel::queryChanged, &TerminalFindModel::caseSensitiveChanged,
                        &TerminalFindModel::matchesChanged, &TerminalFindModel::currentIndexChanged})
        connect(&m_model, signal, this, &TerminalFindBar::syncFromModel);
    applyTheme();
    syncFromModel();
    m_case->finishAnimation();
}

void TerminalFindBar::setTheme(const Theme& theme) {
    m_theme = theme;
    applyTheme();
}

void TerminalFindBar::applyTheme() {
    m_glass->setPixmap(QPixmap::fromImage(
        SymbolIcon::render(QStringLiteral("magnifyingglass"), 14, m_theme.accent.toQColor(), devicePixelRatioF())));
    QPalette field = m_field->palette();
    field.setColor(QPalette::Base, Qt::transparent);
    field.setColor(QPalette::Text, m_theme.foreground.toQColor());
    field.setColor(QPalette::PlaceholderText, m_theme.foreground.withOpacity(0.35).toQColor());
    m_field->setPalette(field);
    QPalette counter = m_counter->palette();
    counter.setColor(QPalette::WindowText, m_theme.foreground.withOpacity(0.35).toQColor());
    m_counter->setPalette(counter);
    QPalette divider = m_divider->palette();
    divider.setColor(QPalette::Window,
                     (m_theme.isDark ? Color::grey(1).withOpacity(0.07) : Color::grey(0).withOpacity(0.08)).toQColor());
    m_divider->setPalette(divider);
    m_case->setTheme(m_theme);
    for (QAbstractButton* button : {m_previous, m_next, m_close})
        static_cast<IconButtonBody*>(button)->setStyle(IconButtonStyle{m_theme, 20});
    update();
}

void TerminalFindBar::syncFromModel() {
    if (m_field->text() != m_model.query())
        m_field->setText(m_model.query());
    m_case->setChecked(m_model.caseSensitive());
    m_counter->setText(m_model.counterText());
    const bool any = !m_model.matches().empty();
    m_previous->setEnabled(any);
    m_next->setEnabled(any);
}

void TerminalFindBar::setFocusToken(std::int64_t token) {
    if (token == m_focusToken)
        return;
    m_focusToken = token;
    focusField();
}

void TerminalFindBar::focusField() {
    m_field->setFocus(Qt::OtherFocusReason);
}

void TerminalFindBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    focusField();
}

bool TerminalFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool shift = key->modifiers().testFlag(Qt::ShiftModifier);
        std::function<void()> action;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            action = shift ? m_callbacks.onPrevious : m_callbacks.onNext;
            break;
        case Qt::Key_Escape:
            // Escape and the arrows act once per press; Return repeats while held.
            if (!key->isAutoRepeat())
                action = m_callbacks.onClose;
            break;
        case Qt::Key_Down:
            if (!key->isAutoRepeat())
                action = m_callbacks.onNext;
            break;
        case Qt::Key_Up:
            if (!key->isAutoRepeat())
                action = m_callbacks.onPrevious;
            break;
        default:
            return QWidget::eventFilter(watched, event);
        }
        // Claim the key before any shortcut sees it; act on the press itself.
        event->accept();
        if (event->type() == QEvent::KeyPress && action)
            action();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TerminalFindBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect()).marginsRemoved(GlassPanel::shadowMargins().toMarginsF());
    GlassPanel::paintBackground(painter, panel, m_theme, kFindCornerRadius);
    GlassPanel::paintRim(painter, panel, m_theme, kFindCornerRadius, 1);
}

} // namespace kelvra
