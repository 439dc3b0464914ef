#include "App/ToastStack.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "App/LeaveThenDelete.h"
#include "AppModel/AppModel.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/GhostButtonStyle.h"
#include "DesignSystem/GlassPanel.h"
#include "DesignSystem/Presence.h"
#include "DesignSystem/SpringValue.h"
#include "DesignSystem/SymbolIcon.h"

namespace kelvra {

namespace {

Presence* presenceOf(const QWidget* row) { return Presence::of(row->findChild<GlassPanel*>()); }

// The top edge a row slides along; it belongs to the row and is made with it.
SpringValue* slideOf(const QWidget* row) { return row->findChild<SpringValue*>(QString(), Qt::FindDirectChildrenOnly); }

constexpr double enteringScale = 0.95;
constexpr int glyphPoints = 12;

QFont toastFont(double points, QFont::Weight weight) { return DesignPaint::font(points, weight); }

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The small spinning indicator of a persistent toast.
class ProgressIndicator final : public QWidget {
public:
    ProgressIndicator(QColor color, QWidget* parent) : QWidget(parent), m_color(color) {
        setFixedSize(glyphPoints, glyphPoints);
        m_turn.setStartValue(0.0);
        m_turn.setEndValue(360.0);
        m_turn.setDuration(900);
        m_turn.setLoopCount(-1);
        connect(&m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        m_turn.start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF ring = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        QColor faint = m_color;
        faint.setAlphaF(0.2);
        painter.setPen(QPen(faint, 1.6));
        painter.drawEllipse(ring);
        painter.setPen(QPen(m_color, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(ring, int(-m_turn.currentValue().toDouble() * 16), 100 * 16);
    }

private:
    QColor m_color;
    QVariantAnimation m_turn;
};

// The accent capsule of a prominent action: its label in the background colour.
class ProminentButton final : public QAbstractButton {
public:
    ProminentButton(const QString& label, const Theme& theme, QWidget* parent)
        : QAbstractButton(parent), m_theme(theme) {
        setText(label);
        setFont(toastFont(11.5, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 24, 24}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF capsule(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme.accent.toQColor());
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.setPen(m_theme.background.toQColor());
        painter.drawText(capsule, Qt::AlignCenter, text());
    }

private:
    Theme m_theme;
};

} // namespace

ToastStack::ToastStack(AppModel& app, QWidget* cover) : QObject(cover), m_app(app), m_cover(cover) {
    cover->installEventFilter(this);
    connect(&m_app, &AppModel::toastsChanged, this, &ToastStack::refresh);
    connect(&m_app, &AppModel::themeChanged, this, [this] {
        // Rows are drawn in the theme they were made with.
        for (Shown& shown : m_shown) {
            QWidget* old = shown.row;
            shown.row = makeRow(shown.toast);
            presenceOf(shown.row)->setShownNow(true);
            delete old;
        }
        place(false);
    });
    refresh();
}

ToastStack::~ToastStack() = default;

QString ToastStack::glyphSymbol(ToastKind kind) {
    switch (kind) {
    case ToastKind::success:
        return QStringLiteral("checkmark.circle.fill");
    case ToastKind::info:
        return QStringLiteral("info.circle.fill");
    case ToastKind::error:
        return QStringLiteral("exclamationmark.triangle.fill");
    }
    return {};
}

Color ToastStack::glyphColor(ToastKind kind, const Theme& theme) {
    switch (kind) {
    case ToastKind::success:
        return theme.ansiNormal[2];
    case ToastKind::info:
        return theme.accent;
    case ToastKind::error:
        return theme.ansiNormal[3];
    }
    return theme.accent;
}

std::vector<QWidget*> ToastStack::rows() const {
    std::vector<QWidget*> rows;
    for (const Shown& shown : m_shown)
        rows.push_back(shown.row);
    return rows;
}

QWidget* ToastStack::row(const Uuid& toast) const {
    for (const Shown& shown : m_shown)
        if (shown.toast.id == toast)
            return shown.row;
    return nullptr;
}

QRect ToastStack::panelGeometry(const Uuid& toast) const {
    QWidget* widget = row(toast);
    if (!widget)
        return {};
    return widget->geometry().marginsRemoved(GlassPanel::shadowMargins());
}

void ToastStack::refresh() {
    const std::vector<Toast>& toasts = m_app.toasts();
    std::vector<Shown> next;
    next.reserve(toasts.size());
    for (const Toast& toast : toasts) {
        auto found = std::find_if(m_shown.begin(), m_shown.end(), [&](const Shown& shown) {
            return shown.toast.id == toast.id && shown.row;
        });
        if (found == m_shown.end()) {
            QWidget* row = makeRow(toast);
            next.push_back({toast, row});
            continue;
        }
        if (!(found->toast == toast) || found->toast.action.has_value() != toast.action.has_value()) {
            // Rewritten in place: same place in the stack, new content, no second entrance.
            QWidget* old = found->row;
            found->row = makeRow(toast);
            presenceOf(found->row)->setShownNow(true);
            delete old;
        }
        next.push_back({toast, found->row});
        found->row = nullptr;
    }
    for (Shown& gone : m_shown)
        if (gone.row)
            dropRow(gone.row, true);
    m_shown = std::move(next);
    place(true);
    for (Shown& shown : m_shown)
        if (!presenceOf(shown.row)->isShown())
            presenceOf(shown.row)->setShown(true, DS::bouncy());
}

void ToastStack::dropRow(QWidget* row, bool animated) {
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    leaveThenDelete(row, animated ? presenceOf(row) : nullptr, DS::bouncy());
}

QWidget* ToastStack::makeRow(const Toast& toast) {
    const Theme& theme = m_app.theme();
    auto* content = new QWidget;
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(9);

    if (toast.isPersistent) {
        layout->addWidget(new ProgressIndicator(theme.foreground.withOpacity(0.8).toQColor(), content), 0,
                          Qt::AlignVCenter);
    } else {
        auto* glyph = new QLabel(content);
        glyph->setObjectName(QStringLiteral("toastGlyph"));
        glyph->setProperty("symbol", glyphSymbol(toast.kind));
        const double ratio = m_cover->devicePixelRatioF();
        QPixmap pixmap = QPixmap::fromImage(SymbolIcon::render(
            glyphSymbol(toast.kind), glyphPoints, glyphColor(toast.kind, theme).toQColor(), ratio));
        pixmap.setDevicePixelRatio(ratio);
        glyph->setPixmap(pixmap);
        layout->addWidget(glyph, 0, Qt::AlignVCenter);
    }

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* text = new QLabel(fromStd(toast.text), content);
    text->setObjectName(QStringLiteral("toastText"));
    text->setFont(toastFont(12, toast.detail ? QFont::DemiBold : QFont::Medium));
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, theme.foreground.toQColor());
    text->setPalette(palette);
    texts->addWidget(text);
    if (toast.detail) {
        auto* detail = new QLabel(fromStd(*toast.detail), content);
        detail->setObjectName(QStringLiteral("toastDetail"));
        detail->setFont(toastFont(10.5, QFont::Normal));
        detail->setWordWrap(true);
        detail->setMaximumWidth(int(detailWidth));
        palette.setColor(QPalette::WindowText, theme.foreground.withOpacity(0.55).toQColor());
        detail->setPalette(palette);
        texts->addWidget(detail);
    }
    layout->addLayout(texts);

    if (toast.action) {
        const Uuid id = toast.id;
        const std::function<void()> handler = toast.action->handler;
        QAbstractButton* button = nullptr;
        if (toast.action->prominent) {
            button = new ProminentButton(fromStd(toast.action->label), theme, content);
            layout->addSpacing(4);
        } else {
            button = new GhostButtonBody(GhostButtonStyle{theme}, fromStd(toast.action->label), content);
            layout->addSpacing(2);
        }
        button->setObjectName(QStringLiteral("toastAction"));
        layout->addWidget(button, 0, Qt::AlignVCenter);
        // The toast goes first, so a handler that shows a new toast sees the old one gone.
        connect(button, &QAbstractButton::clicked, &m_app, [app = &m_app, id, handler] {
            app->dismissToast(id);
            if (handler)
                handler();
        });
    }

    // The panel moves inside a holder of its size; only the holder decides whether clicks are
    // taken, since the panel's presence manages the panel's own pointer state while it moves.
    auto* row = new QWidget(m_cover);
    auto* holder = new QVBoxLayout(row);
    holder->setContentsMargins(0, 0, 0, 0);
    GlassPanel* panel = glassPanel(content, theme, 12, 1);
    holder->addWidget(panel);
    row->setObjectName(QStringLiteral("toastRow"));
    // Without an action the row is only something to read: clicks reach the window under it.
    row->setAttribute(Qt::WA_TransparentForMouseEvents, !toast.action);
    new Presence(panel, enteringScale);
    // A row's slide starts unset (negative): its first place is taken at once, since it enters
    // by its presence rather than by moving.
    auto* slide = new SpringValue(DS::bouncy(), -1, row);
    connect(slide, &SpringValue::changed, row, [row, slide] { row->move(row->x(), qRound(slide->value())); });
    row->show();
    return row;
}

void ToastStack::place(bool animated) {
    int bottom = m_cover->height() - margin;
    const QMargins shadow = GlassPanel::shadowMargins();
    for (auto it = m_shown.rbegin(); it != m_shown.rend(); ++it) {
        QWidget* row = it->row;
        const QSize hint = row->sizeHint();
        const QSize panel(hint.width() - shadow.left() - shadow.right(),
                          hint.height() - shadow.top() - shadow.bottom());
        const QRect panelRect(m_cover->width() - margin - panel.width(), bottom - panel.height(),
                              panel.width(), panel.height());
        const QRect destination = panelRect.marginsAdded(shadow);
        SpringValue* slide = slideOf(row);
        const bool slides = animated && slide->value() >= 0;
        row->setGeometry(slides ? destination.translated(0, qRound(slide->value()) - destination.top()) : destination);
        if (slides)
            slide->setTarget(destination.top(), DS::bouncy());
        else
            slide->snapTo(destination.top());
        row->raise();
        bottom = panelRect.top() - spacing;
    }
}

void ToastStack::finishSlides() {
    for (const Shown& shown : m_shown)
        if (shown.row)
            slideOf(shown.row)->snapTo(slideOf(shown.row)->target());
}

bool ToastStack::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_cover && event->type() == QEvent::Resize)
        place(false);
    return QObject::eventFilter(watched, event);
}

} // namespace kelvra
