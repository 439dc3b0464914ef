#include "PaneOverlays/ClosePaneConfirmationView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "AppModel/AppModel.h"
#include "DesignSystem/GlassPanel.h"
#include "DesignSystem/KeyCap.h"
#include "DesignSystem/PrimaryButtonStyle.h"
#include "DesignSystem/SymbolIcon.h"
#include "PaneOverlays/ModalCardParts.h"

namespace kelvra {

using namespace DesignPaint;
using namespace ModalCardParts;

const char* const ClosePaneConfirmationView::confirmationOffToast =
    "Close confirmation off \u2014 re-enable in Settings \u25B8 Panes";

namespace {

Color ansiRed(const Theme& theme) { return theme.ansiNormal[1]; }
Color ansiYellow(const Theme& theme) { return theme.ansiNormal[3]; }

// The capsule naming what closes: its symbol and its title on one line, cut in the middle.
class Chip final : public QWidget {
public:
    Chip(Theme theme, QString symbol, QString title)
        : m_theme(std::move(theme)), m_symbol(std::move(symbol)), m_title(std::move(title)) {
        const double wanted = 2 * paddingX + iconPoints + 6 + QFontMetricsF(titleFont()).horizontalAdvance(m_title);
        setFixedSize(int(std::ceil(std::min<double>(ClosePaneConfirmationView::chipMaxWidth, wanted))),
                     int(std::ceil(QFontMetricsF(titleFont()).height() + 2 * paddingY)));
    }

    static QFont titleFont() { return DesignPaint::font(11.5, QFont::Medium, true); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect());
        const double radius = frame.height() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(neutral(m_theme, 0.04 * 0.8));
        painter.drawRoundedRect(frame, radius, radius);
        strokeInside(painter, frame, radius, 1, neutral(m_theme, 0.12));
        const QColor ink = withOpacity(m_theme.foreground, 0.55);
        const QRectF icon(paddingX, 0, iconPoints, height());
        SymbolIcon::paint(painter, icon, m_symbol, iconPoints, ink);
        const double textX = paddingX + iconPoints + 6;
        const double available = width() - textX - paddingX;
        const QFontMetricsF metrics(titleFont());
        painter.setFont(titleFont());
        painter.setPen(ink);
        painter.drawText(QRectF(textX, 0, available, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         metrics.elidedText(m_title, Qt::ElideMiddle, available));
    }

private:
    static constexpr double paddingX = 10;
    static constexpr double paddingY = 5;
    static constexpr double iconPoints = 11;

    Theme m_theme;
    QString m_symbol;
    QString m_title;
};

// The yellow row that names the agents still working.
class AgentWarning final : public QWidget {
public:
    AgentWarning(Theme theme, const QString& text) : m_theme(std::move(theme)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 9, 12, 9);
        row->setSpacing(8);
        auto* icon = new QLabel;
        icon->setPixmap(QPixmap::fromImage(
            SymbolIcon::render("exclamationmark.triangle.fill", 12, ansiYellow(m_theme).toQColor(), devicePixelRatioF())));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* words = static_cast<QLabel*>(label(text, DesignPaint::font(11.5, QFont::Medium), m_theme.foreground.toQColor()));
        words->setWordWrap(true);
        row->addWidget(words, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(ansiYellow(m_theme), 0.10));
        painter.drawRoundedRect(frame, 8, 8);
        strokeInside(painter, frame, 8, 1, withOpacity(ansiYellow(m_theme), 0.35));
    }

private:
    Theme m_theme;
};

QString qs(const std::string& text) { return QString::fromStdString(text); }

} // namespace

ClosePaneConfirmationView::Texts ClosePaneConfirmationView::texts(const PaneCloseRequest& request) {
    const bool isPane = std::holds_alternative<PaneCloseRequest::Pane>(request.target);
    Texts texts;
    if (request.closesWorkspace) {
        texts.title = "Close this workspace?";
        texts.confirmLabel = "Close Workspace";
    } else {
        texts.title = isPane ? "Close this pane?" : "Close this tab?";
        texts.confirmLabel = isPane ? "Close Pane" : "Close Tab";
    }
    texts.consequence = request.paneCount < 2
                            ? "Its session ends immediately."
                            : "All " + std::to_string(request.paneCount) + " panes and their sessions end immediately.";
    if (request.closesWorkspace)
        texts.consequence += isPane ? " It's the last pane \u2014 the workspace closes with it."
                                    : " It's the last tab \u2014 the workspace closes with it.";
    if (request.activeAgents.size() == 1) {
        texts.agentWarning = request.activeAgents.front() + " is still working " + (isPane ? "in this pane." : "in this tab.");
    } else if (request.activeAgents.size() > 1) {
        std::string names;
        for (const std::string& name : request.activeAgents)
            names += (names.empty() ? "" : ", ") + name;
        texts.agentWarning = names + " are still working here.";
    }
    return texts;
}

ClosePaneConfirmationView::ClosePaneConfirmationView(AppModel& app, PaneCloseRequest request, QWidget* parent)
    : QWidget(parent), m_app(app), m_request(std::move(request)) {
    const Theme& theme = m_app.theme();
    const Texts words = texts(m_request);
    const Color red = ansiRed(theme);

    auto* body = new CardBody(cardWidth, {red, 0.1, 230, 190});
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(medallion({theme, red, qs(m_request.icon), 22, 0.16, "xmark"}, 30, 18));

    auto* title = label(qs(words.title), DesignPaint::font(17, QFont::Bold), theme.foreground.toQColor());
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addSpacing(10);

    m_chip = new Chip(theme, qs(m_request.icon), qs(m_request.title));
    column->addWidget(m_chip, 0, Qt::AlignHCenter);
    column->addSpacing(12);

    auto* consequence = static_cast<QLabel*>(
        label(qs(words.consequence), DesignPaint::font(12, QFont::Normal), withOpacity(theme.foreground, 0.55)));
    consequence->setWordWrap(true);
    consequence->setAlignment(Qt::AlignHCenter);
    consequence->setContentsMargins(32, 0, 32, 0);
    column->addWidget(consequence);

    if (words.agentWarning) {
        auto* holder = new QWidget;
        auto* padded = new QVBoxLayout(holder);
        padded->setContentsMargins(28, 14, 28, 0);
        padded->addWidget(new AgentWarning(theme, qs(*words.agentWarning)));
        column->addWidget(holder);
    }

    // The buttons' own margins hold their hover shadows; the paddings count from the capsules.
    const int bleed = PrimaryButtonStyle::bleed;
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, std::max(0, 22 - bleed), 0, std::max(0, 16 - bleed));
    buttons->setSpacing(std::max(0, 10 - bleed));
    auto* cancel = new HintedButton<GhostButtonStyle>(GhostButtonStyle{theme}, "Cancel",
                                                      HintedButton<GhostButtonStyle>::Hint::keyCap, "esc");
    auto* confirmButton = new HintedButton<PrimaryButtonStyle>(
        PrimaryButtonStyle{theme, red}, qs(words.confirmLabel), HintedButton<PrimaryButtonStyle>::Hint::text,
        "Ctrl+Return");
    connect(cancel, &QAbstractButton::clicked, this, &ClosePaneConfirmationView::cancel);
    connect(confirmButton, &QAbstractButton::clicked, this, &ClosePaneConfirmationView::confirm);
    m_cancel = cancel;
    m_confirm = confirmButton;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(confirmButton);
    buttons->addStretch();
    column->addLayout(buttons);

    auto* footer = new FooterBand(theme);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 10, 16, 10);
    m_dontAskAgain = new CardCheckbox("Don't ask again", theme);
    footerRow->addWidget(m_dontAskAgain);
    footerRow->addStretch();
    auto* hint = new QHBoxLayout;
    hint->setSpacing(5);
    hint->addWidget(new KeyCap("Alt", theme));
    hint->addWidget(label("skips this dialog", DesignPaint::font(10, QFont::Normal), withOpacity(theme.foreground, 0.35)));
    footerRow->addLayout(hint);
    column->addWidget(footer);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(glassPanel(body, theme, 22, 1.0));
    m_keys = new ShownKeyMonitor(this, [this](QKeyEvent* key) { return handleKey(key); });
}

ClosePaneConfirmationView::~ClosePaneConfirmationView() = default;

bool ClosePaneConfirmationView::dontAskAgain() const { return m_dontAskAgain->isChecked(); }

void ClosePaneConfirmationView::confirm() {
    if (dontAskAgain()) {
        AppSettings settings = m_app.settings();
        settings.confirmPaneClose = false;
        m_app.setSettings(std::move(settings));
        m_app.showToast(confirmationOffToast, ToastOptions{});
    }
    m_app.confirmPendingPaneClose();
}

void ClosePaneConfirmationView::cancel() { m_app.setPendingPaneClose(std::nullopt); }

bool ClosePaneConfirmationView::hasKeyMonitor() const { return m_keys->isInstalled(); }

bool ClosePaneConfirmationView::handleKey(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        confirm();
        return true;
    case Qt::Key_Escape:
        cancel();
        return true;
    default:
        // Ctrl chords stay the application's; nothing typed reaches the pane behind the card.
        return !event->modifiers().testFlag(Qt::ControlModifier);
    }
}

} // namespace kelvra
