#include "PaneOverlays/OpenLinkDialogView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "AppModel/AppModel.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/GlassPanel.h"
#include "DesignSystem/KeyCap.h"
#include "DesignSystem/ShadowCache.h"
#include "DesignSystem/SymbolIcon.h"
#include "PaneOverlays/ModalCardParts.h"

namespace kelvra {

using namespace DesignPaint;
using namespace ModalCardParts;

namespace {

constexpr double iconSide = 44;
constexpr int linkLines = 3;

QFont linkFont() { return DesignPaint::font(11.5, QFont::Normal, true); }
QFont titleFont() { return DesignPaint::font(12.5, QFont::DemiBold); }
QFont subtitleFont() { return DesignPaint::font(10.5, QFont::Normal); }

TerminalLinkTarget other(TerminalLinkTarget target) {
    return target == TerminalLinkTarget::kelvraBrowser ? TerminalLinkTarget::systemBrowser
                                                       : TerminalLinkTarget::kelvraBrowser;
}

// The chip behind the link: a faint rounded rectangle with a faint border.
class ChipBackground final : public QWidget {
public:
    explicit ChipBackground(Theme theme) : m_theme(std::move(theme)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(neutral(m_theme, 0.04 * 0.8));
        painter.drawRoundedRect(frame, 12, 12);
        strokeInside(painter, frame, 12, 1, neutral(m_theme, 0.12));
    }

private:
    Theme m_theme;
};

// The link in three colours, wrapped at any character, at most three lines; selectable.
class LinkText final : public QTextEdit {
public:
    LinkText(const OpenLinkDialogView::LinkRuns& runs, const Theme& theme, int width) {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWordWrapMode(QTextOption::WrapAnywhere);
        setFocusPolicy(Qt::NoFocus);
        viewport()->setAutoFillBackground(false);
        setStyleSheet("background: transparent;");
        document()->setDocumentMargin(0);
        document()->setDefaultFont(linkFont());
        setFixedWidth(width);

        const QFontMetricsF metrics(linkFont());
        const int perLine = std::max(1, int(std::floor((width - 2) / metrics.horizontalAdvance('M'))));
        const QString whole = runs.prefix + runs.host + runs.rest;
        const QString shown = OpenLinkDialogView::middleCut(whole, perLine * linkLines);
        // Each kept character keeps the colour of the run it came from.
        const qsizetype cut = shown.indexOf(QChar(0x2026));
        const qsizetype headLength = shown.size() == whole.size() ? whole.size() : cut;
        const qsizetype tailStart = whole.size() - (shown.size() - headLength - 1);
        QTextCursor cursor(document());
        const auto formatAt = [&](qsizetype index) {
            QTextCharFormat format;
            format.setFont(linkFont());
            if (index < runs.prefix.size()) {
                format.setForeground(withOpacity(theme.foreground, 0.35));
            } else if (index < runs.prefix.size() + runs.host.size()) {
                format.setForeground(theme.foreground.toQColor());
                format.setFontWeight(QFont::Bold);
            } else {
                format.setForeground(withOpacity(theme.foreground, 0.55));
            }
            return format;
        };
        for (qsizetype i = 0; i < headLength; ++i)
            cursor.insertText(whole.mid(i, 1), formatAt(i));
        if (headLength < whole.size()) {
            cursor.insertText(QString(QChar(0x2026)), formatAt(whole.size() - 1));
            for (qsizetype i = tailStart; i < whole.size(); ++i)
                cursor.insertText(whole.mid(i, 1), formatAt(i));
        }
        document()->setTextWidth(width);
        setFixedHeight(int(std::ceil(document()->size().height())));
    }
};

// "Copy link" with its key cap; the whole label is the button.
class CopyButton final : public QAbstractButton {
public:
    explicit CopyButton(Theme theme) : m_theme(std::move(theme)) {
        setText("Copy link");
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

    QSize sizeHint() const override {
        const double textWidth = QFontMetricsF(DesignPaint::font(10.5, QFont::Medium)).horizontalAdvance(text());
        const QSizeF cap = KeyCap::frameSize(capText);
        return QSize(int(std::ceil(iconPoints + 5 + textWidth + 5 + cap.width())), int(std::ceil(cap.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = withOpacity(m_theme.foreground, 0.55);
        SymbolIcon::paint(painter, QRectF(0, 0, iconPoints, height()), "doc.on.doc", iconPoints, ink);
        const double textWidth = QFontMetricsF(DesignPaint::font(10.5, QFont::Medium)).horizontalAdvance(text());
        painter.setFont(DesignPaint::font(10.5, QFont::Medium));
        painter.setPen(ink);
        painter.drawText(QRectF(iconPoints + 5, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        const QSizeF cap = KeyCap::frameSize(capText);
        KeyCap::paint(painter, QRectF(QPointF(iconPoints + 5 + textWidth + 5, (height() - cap.height()) / 2), cap),
                      capText, m_theme);
    }

private:
    static constexpr double iconPoints = 10;
    static inline const QString capText = QStringLiteral("Ctrl+C");
    Theme m_theme;
};

QIcon applicationIcon() {
    return QApplication::windowIcon();
}

} // namespace

// --- The destination card ---

OpenLinkDialogView::DestinationCard::DestinationCard(QIcon icon, QString fallbackSymbol, QString title, QString subtitle,
                                                     QString key, Theme theme, std::function<void()> onHover,
                                                     QWidget* parent)
    : QAbstractButton(parent), m_icon(std::move(icon)), m_fallbackSymbol(std::move(fallbackSymbol)),
      m_subtitle(std::move(subtitle)), m_key(std::move(key)), m_theme(std::move(theme)), m_onHover(std::move(onHover)),
      m_selection(DS::hover(), 0, this) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&m_selection, &SpringValue::changed, this, [this] {
        update();
        // The shadow lies on the dialog's body.
        if (parentWidget())
            parentWidget()->update(geometry().adjusted(-32, -32, 32, 36));
    });
}

double OpenLinkDialogView::DestinationCard::selectionAmount() const { return std::clamp(m_selection.value(), 0.0, 1.0); }

QRectF OpenLinkDialogView::DestinationCard::shape(const QRectF& bounds, double selectionAmount) {
    const QRectF frame = bounds.adjusted(1, 1, -1, -1);
    const double scale = lerp(0.985, 1.0, selectionAmount);
    const QSizeF size = frame.size() * scale;
    return QRectF(frame.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

void OpenLinkDialogView::DestinationCard::setSelected(bool selected, bool animated) {
    m_selected = selected;
    if (animated && isVisible())
        m_selection.setTarget(selected ? 1 : 0);
    else
        m_selection.snapTo(selected ? 1 : 0);
    update();
}

QSize OpenLinkDialogView::DestinationCard::sizeHint() const {
    const double height = 16 + iconSide + 8 + QFontMetricsF(titleFont()).height() + 3 +
                          QFontMetricsF(subtitleFont()).height() + 8 + KeyCap::frameSize(m_key).height() + 14;
    return QSize(180, int(std::ceil(height)));
}

void OpenLinkDialogView::DestinationCard::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // Hovering selects; leaving keeps the selection where it is.
    if (m_onHover)
        m_onHover();
}

bool OpenLinkDialogView::DestinationCard::hitButton(const QPoint& pos) const {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    return shape.contains(pos);
}

void OpenLinkDialogView::DestinationCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double amount = selectionAmount();
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    scaleAbout(painter, frame, lerp(0.985, 1.0, amount));
    painter.setPen(Qt::NoPen);
    painter.setBrush(DesignPaint::lerp(neutral(m_theme, 0.04 * 0.6), withOpacity(m_theme.accent, 0.12), amount));
    painter.drawRoundedRect(frame, 16, 16);
    strokeInside(painter, frame, 16, lerp(1.0, 1.5, amount),
                 DesignPaint::lerp(neutral(m_theme, 0.12), withOpacity(m_theme.accent, 0.7), amount));

    double y = frame.top() + 16;
    const QRectF iconRect(frame.center().x() - iconSide / 2, y, iconSide, iconSide);
    const double dpr = devicePixelRatioF();
    QImage image;
    if (!m_icon.isNull())
        image = m_icon.pixmap(QSize(int(iconSide), int(iconSide)), dpr).toImage();
    if (image.isNull())
        image = SymbolIcon::render(m_fallbackSymbol, iconSide * 0.8, m_theme.accent.toQColor(), dpr);
    if (!image.isNull()) {
        const QSizeF size = QSizeF(image.size()) / image.devicePixelRatio();
        const QSizeF fitted = size.scaled(iconRect.size(), Qt::KeepAspectRatio);
        const QPointF topLeft(iconRect.center().x() - fitted.width() / 2, iconRect.center().y() - fitted.height() / 2);
        const QImage scaled = image.scaled((fitted * dpr).toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QImage drawn = scaled;
        drawn.setDevicePixelRatio(dpr);
        ShadowCache::instance().drawImageGlow(painter, drawn, topLeft + QPointF(0, 3),
                                              QStringLiteral("link-card:%1:%2").arg(text()).arg(drawn.cacheKey()),
                                              {QColor(0, 0, 0, 64), 6, {}});
        painter.drawImage(topLeft, drawn);
    }
    y += iconSide + 8;

    const QFontMetricsF titleMetrics(titleFont());
    painter.setFont(titleFont());
    painter.setPen(m_theme.foreground.toQColor());
    painter.drawText(QRectF(frame.left() + 6, y, frame.width() - 12, titleMetrics.height()), Qt::AlignCenter,
                     titleMetrics.elidedText(text(), Qt::ElideRight, frame.width() - 12));
    y += titleMetrics.height() + 3;
    const QFontMetricsF subtitleMetrics(subtitleFont());
    painter.setFont(subtitleFont());
    painter.setPen(withOpacity(m_theme.foreground, 0.35));
    painter.drawText(QRectF(frame.left() + 6, y, frame.width() - 12, subtitleMetrics.height()), Qt::AlignCenter,
                     subtitleMetrics.elidedText(m_subtitle, Qt::ElideRight, frame.width() - 12));
    y += subtitleMetrics.height() + 8;

    // The key cap, and beside it the Return cap while selected, growing in from 0.8.
    const QString returnCap = QStringLiteral("\u21B5");
    const QSizeF keySize = KeyCap::frameSize(m_key);
    const QSizeF returnSize = KeyCap::frameSize(returnCap);
    const double rowWidth = keySize.width() + amount * (4 + returnSize.width());
    const double x = frame.center().x() - rowWidth / 2;
    KeyCap::paint(painter, QRectF(QPointF(x, y), keySize), m_key, m_theme);
    if (amount > 0.01) {
        painter.save();
        painter.setOpacity(painter.opacity() * amount);
        const QRectF returnRect(QPointF(x + keySize.width() + 4, y), returnSize);
        scaleAbout(painter, returnRect, lerp(0.8, 1.0, amount));
        KeyCap::paint(painter, returnRect, returnCap, m_theme);
        painter.restore();
    }
}

// --- The dialog ---

OpenLinkDialogView::LinkRuns OpenLinkDialogView::linkRuns(const QUrl& url) {
    LinkRuns runs;
    runs.prefix = url.scheme() + "://";
    QString rest = url.toString();
    if (rest.startsWith(runs.prefix))
        rest = rest.mid(runs.prefix.size());
    runs.host = url.host();
    if (!runs.host.isEmpty()) {
        // Looked for after any user information, so a name in it is never taken for the host.
        const qsizetype authorityEnd = [&] {
            qsizetype end = rest.size();
            for (const QChar stop : {QChar('/'), QChar('?'), QChar('#')}) {
                const qsizetype at = rest.indexOf(stop);
                if (at >= 0)
                    end = std::min(end, at);
            }
            return end;
        }();
        const qsizetype userEnd = authorityEnd > 0 ? rest.lastIndexOf('@', authorityEnd - 1) : -1;
        const qsizetype at = rest.indexOf(runs.host, userEnd + 1);
        if (at >= 0)
            rest = rest.mid(at + runs.host.size());
    }
    runs.rest = rest;
    return runs;
}

QString OpenLinkDialogView::middleCut(const QString& text, int capacity) {
    if (text.size() <= capacity || capacity < 3)
        return text;
    const int kept = capacity - 1;
    const int head = (kept + 1) / 2;
    return text.left(head) + QChar(0x2026) + text.right(kept - head);
}

bool OpenLinkDialogView::isInsecureRemote(const QUrl& url) {
    if (url.scheme().toLower() == "https")
        return false;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    for (const char* local : {"localhost", "127.0.0.1", "0.0.0.0", "::1", "[::1]"}) {
        if (host == QLatin1String(local))
            return false;
    }
    return !host.endsWith(".local") && !host.endsWith(".localhost");
}

OpenLinkDialogView::OpenLinkDialogView(AppModel& app, TerminalLinkRequest request, TerminalLinkTarget initialSelection,
                                       QWidget* parent)
    : QWidget(parent), m_app(app), m_request(std::move(request)), m_selection(initialSelection),
      m_browser(DefaultBrowserApp::resolve(m_request.url)) {
    const Theme& theme = m_app.theme();
    // The selected card's shadow reaches past the card, so the body draws it, under the card.
    auto* body = new CardBody(cardWidth, {theme.accent, 0.12, 240, 200}, [this, theme](QPainter& painter) {
        for (DestinationCard* card : {m_inApp, m_system}) {
            const double amount = card ? card->selectionAmount() : 0;
            if (amount <= 0)
                continue;
            const QRectF frame = DestinationCard::shape(QRectF(card->geometry()), amount);
            ShadowCache::instance().drawRoundedRect(painter, frame, 16,
                                                    {withOpacity(theme.accent, 0.28 * amount), 14, {0, 4}});
        }
    });
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(medallion({theme, theme.accent, "link", 21, 0.18, "arrow.up.right"}, 28, 16));
    column->addWidget(label("Open link", DesignPaint::font(17, QFont::Bold), theme.foreground.toQColor()), 0, Qt::AlignHCenter);
    column->addSpacing(12);

    auto* chipRow = new QHBoxLayout;
    chipRow->setContentsMargins(24, 0, 24, 0);
    chipRow->addWidget(makeUrlChip(theme));
    column->addLayout(chipRow);

    auto* cards = new QHBoxLayout;
    cards->setContentsMargins(20, 20, 20, 18);
    cards->setSpacing(10);
    m_inApp = new DestinationCard(applicationIcon(), "terminal", "Kelvra Browser", "New tab in this workspace", "1",
                                  theme, [this] { select(TerminalLinkTarget::kelvraBrowser, true); });
    m_system = new DestinationCard(m_browser ? m_browser->icon : QIcon(), "safari",
                                   m_browser ? m_browser->name : QStringLiteral("Default Browser"),
                                   "Your default browser", "2", theme,
                                   [this] { select(TerminalLinkTarget::systemBrowser, true); });
    connect(m_inApp, &QAbstractButton::clicked, this, [this] { confirm(TerminalLinkTarget::kelvraBrowser); });
    connect(m_system, &QAbstractButton::clicked, this, [this] { confirm(TerminalLinkTarget::systemBrowser); });
    cards->addWidget(m_inApp, 1);
    cards->addWidget(m_system, 1);
    column->addLayout(cards);
    column->addWidget(makeFooter(theme));
    select(m_selection, false);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(glassPanel(body, theme, 22, 1.0));
    m_keys = new ShownKeyMonitor(this, [this](QKeyEvent* key) { return handleKey(key); });
}

OpenLinkDialogView::~OpenLinkDialogView() = default;

QWidget* OpenLinkDialogView::makeUrlChip(const Theme& theme) {
    const QUrl& url = m_request.url;
    const bool insecure = isInsecureRemote(url);
    const QColor warning = theme.ansiNormal[3].toQColor();
    auto* chip = new ChipBackground(theme);
    auto* stack = new QVBoxLayout(chip);
    stack->setContentsMargins(12, 10, 12, 10);
    stack->setSpacing(7);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    const QString lockSymbol = url.scheme().toLower() == "https" ? "lock.fill" : "lock.open.fill";
    const QColor lockColour = insecure ? warning : withOpacity(theme.foreground, 0.55);
    auto* lockLabel = new QLabel;
    lockLabel->setPixmap(QPixmap::fromImage(SymbolIcon::render(lockSymbol, 11, lockColour, devicePixelRatioF())));
    lockLabel->setContentsMargins(0, 2, 0, 0);
    row->addWidget(lockLabel, 0, Qt::AlignTop);
    const int textWidth = cardWidth - 2 * 24 - 2 * 12 - 11 - 8;
    auto* text = new LinkText(linkRuns(url), theme, textWidth);
    m_linkText = text;
    row->addWidget(text, 1, Qt::AlignTop | Qt::AlignLeft);
    stack->addLayout(row);
    if (insecure) {
        auto* line = static_cast<QLabel*>(label("Not encrypted: this link uses http.", DesignPaint::font(10.5, QFont::Medium), warning));
        line->setContentsMargins(18, 0, 0, 0);
        m_warning = line;
        stack->addWidget(line);
    }
    return chip;
}

QWidget* OpenLinkDialogView::makeFooter(const Theme& theme) {
    auto* footer = new FooterBand(theme);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    m_remember = new CardCheckbox("Remember my choice", theme);
    row->addWidget(m_remember);
    row->addStretch();
    m_copy = new CopyButton(theme);
    connect(m_copy, &QAbstractButton::clicked, this, &OpenLinkDialogView::copy);
    row->addWidget(m_copy);
    auto* hint = new QHBoxLayout;
    hint->setSpacing(5);
    hint->addWidget(new KeyCap("esc", theme));
    hint->addWidget(label("cancel", DesignPaint::font(10, QFont::Normal), withOpacity(theme.foreground, 0.35)));
    row->addLayout(hint);
    return footer;
}

bool OpenLinkDialogView::remember() const { return m_remember->isChecked(); }

OpenLinkDialogView::DestinationCard* OpenLinkDialogView::card(TerminalLinkTarget target) const {
    return target == TerminalLinkTarget::kelvraBrowser ? m_inApp : m_system;
}

QString OpenLinkDialogView::shownLink() const { return static_cast<QTextEdit*>(m_linkText)->toPlainText(); }

void OpenLinkDialogView::select(TerminalLinkTarget target, bool animated) {
    m_selection = target;
    m_inApp->setSelected(target == TerminalLinkTarget::kelvraBrowser, animated);
    m_system->setSelected(target == TerminalLinkTarget::systemBrowser, animated);
}

void OpenLinkDialogView::confirm(TerminalLinkTarget target) { m_app.confirmPendingLinkOpen(target, remember()); }

void OpenLinkDialogView::copy() { m_app.copyPendingLink(); }

void OpenLinkDialogView::cancel() { m_app.setPendingLinkOpen(std::nullopt); }

bool OpenLinkDialogView::hasKeyMonitor() const { return m_keys->isInstalled(); }

bool OpenLinkDialogView::handleKey(QKeyEvent* event) {
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    switch (event->key()) {
    case Qt::Key_1:
        confirm(TerminalLinkTarget::kelvraBrowser);
        return true;
    case Qt::Key_2:
        confirm(TerminalLinkTarget::systemBrowser);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        confirm(m_selection);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Not a direction: each press selects the other card.
        select(other(m_selection), true);
        return true;
    case Qt::Key_Escape:
        cancel();
        return true;
    case Qt::Key_C:
        if (ctrl)
            copy();
        return true;
    default:
        return !ctrl;
    }
}

} // namespace kelvra
