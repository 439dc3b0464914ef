#include "TerminalViews/TerminalInputBars.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "Blocks/ComposerMenu.h"
#include "Blocks/ComposerMenuView.h"
#include "Blocks/FileDropCatcher.h"
#include "Blocks/ImagePasteboard.h"
#include "Blocks/RawKeyCapture.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/DropSignal.h"
#include "DesignSystem/SpringValue.h"
#include "Terminal/TerminalAIChat.h"
#include "Terminal/TerminalKeyEncoder.h"
#include "Terminal/TerminalSession.h"
#include "TerminalViews/TerminalPaneLayout.h"

namespace kelvra {

namespace {

constexpr int kOuterPadding = 8;
constexpr double kBarCornerRadius = 12;

class Dot final : public QWidget {
public:
    explicit Dot(QWidget* parent) : QWidget(parent) {
        setFixedSize(6, 6);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    Color tint;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint.toQColor());
        painter.drawEllipse(QRectF(rect()));
    }
};

bool isNavigationKey(int key) {
    switch (key) {
    case Qt::Key_Home:
    case Qt::Key_PageUp:
    case Qt::Key_End:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Up:
        return true;
    default:
        return false;
    }
}

} // namespace

TerminalKeyBarPanel::TerminalKeyBarPanel(const Theme& theme, double fontSize, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_fontSize(fontSize), m_tint(theme.accent),
      m_focus(new SpringValue(DS::hover(), 0, this)), m_keys(new RawKeyCapture({}, this)), m_row(new QWidget(this)), m_dot(new Dot(m_row)), m_label(new QLabel(m_row)),
      m_hint(new QLabel(m_row)) {
    m_row->setAttribute(Qt::WA_TransparentForMouseEvents);
    static_cast<Dot*>(m_dot)->tint = m_tint;
    auto* layout = new QHBoxLayout(m_row);
    layout->setContentsMargins(12, 7, 12, 7);
    layout->setSpacing(8);
    layout->addWidget(m_dot);
    // The label takes the free width (an ignored size policy alone would leave it none) and is
    // cut before the hint; at least 8 points stay between them.
    layout->addWidget(m_label, 1);
    layout->addSpacing(8);
    layout->addWidget(m_hint);
    m_label->setFont(DesignPaint::font(std::max(fontSize - 3, 9.0), QFont::Normal, true));
    m_hint->setFont(DesignPaint::font(std::max(fontSize - 4, 9.0), QFont::Normal, true));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(kOuterPadding, kOuterPadding, kOuterPadding, kOuterPadding);
    m_stack->setSpacing(0);
    m_stack->addWidget(m_row);
    m_keys->lower();
    connect(m_focus, &SpringValue::changed, this, qOverload<>(&QWidget::update));
    setTheme(theme);
}

TerminalKeyBarPanel::~TerminalKeyBarPanel() = default;

void TerminalKeyBarPanel::setTexts(const QString& label, const QString& hint) {
    m_label->setText(label);
    m_hint->setText(hint);
}

QString TerminalKeyBarPanel::labelText() const { return m_label->text(); }
QString TerminalKeyBarPanel::hintText() const { return m_hint->text(); }

// The bars are synced on every publication of the running block: an unchanged tint draws nothing.
void TerminalKeyBarPanel::setTint(const Color& tint) {
    if (tint == m_tint)
        return;
    m_tint = tint;
    static_cast<Dot*>(m_dot)->tint = tint;
    m_dot->update();
    update();
}

void TerminalKeyBarPanel::setTheme(const Theme& theme) {
    m_theme = theme;
    QPalette label = m_label->palette();
    label.setColor(QPalette::WindowText, theme.foreground.withOpacity(0.35).toQColor());
    m_label->setPalette(label);
    QPalette hint = m_hint->palette();
    hint.setColor(QPalette::WindowText, theme.foreground.withOpacity(0.35 * 0.8).toQColor());
    m_hint->setPalette(hint);
    update();
}

void TerminalKeyBarPanel::setPaneFocused(bool focused) {
    m_paneFocused = focused;
    applyKeyCapture();
}

void TerminalKeyBarPanel::setRefocusToken(std::int64_t token) {
    if (token == m_refocusToken)
        return;
    m_refocusToken = token;
    claimKeyboard();
}

void TerminalKeyBarPanel::claimKeyboard() {
    ++m_focusToken;
    applyKeyCapture();
}

void TerminalKeyBarPanel::applyKeyCapture() {
    m_keys->update({m_paneFocused, m_focusToken, [this](QKeyEvent* event) { return handleKey(event); },
                    [this](bool focused) {
                        m_keyFocused = focused;
                        m_focus->setTarget(focused ? 1 : 0);
                    }});
}

double TerminalKeyBarPanel::focusAmount() const { return m_focus->value(); }

QRectF TerminalKeyBarPanel::panelRect() const {
    return QRectF(rect()).adjusted(kOuterPadding, kOuterPadding, -kOuterPadding, -kOuterPadding);
}

void TerminalKeyBarPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_keys->setGeometry(panelRect().toRect());
}

void TerminalKeyBarPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = panelRect();
    const double focus = std::clamp(m_focus->value(), 0.0, 1.0);
    QPainterPath shape;
    shape.addRoundedRect(panel, kBarCornerRadius, kBarCornerRadius);
    if (focus > 0) {
        // A soft glow in the tint, two points down.
        for (int ring = 5; ring >= 1; --ring) {
            QPainterPath glow;
            const double spread = ring * 2.0;
            glow.addRoundedRect(panel.translated(0, 2).adjusted(-spread, -spread, spread, spread),
                                kBarCornerRadius + spread, kBarCornerRadius + spread);
            painter.fillPath(glow, m_tint.withOpacity(focus * 0.16 / 5).toQColor());
        }
    }
    const Color lift = m_theme.isDark ? Color::grey(1) : Color::grey(0);
    painter.fillPath(shape, m_theme.background.toQColor());
    painter.fillPath(shape, lift.withOpacity(0.04 * 0.6).toQColor());
    QPainterPath inner;
    inner.addRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), kBarCornerRadius - 0.5, kBarCornerRadius - 0.5);
    painter.setBrush(Qt::NoBrush);
    // The rim crosses from the theme's gradient to the tint as the focused look comes in.
    if (focus < 1) {
        painter.setOpacity(1 - focus);
        painter.setPen(QPen(QBrush(DesignPaint::vertical(panel, m_theme.rimStroke(0.5))), 1));
        painter.drawPath(inner);
    }
    if (focus > 0) {
        painter.setOpacity(focus);
        painter.setPen(QPen(m_tint.withOpacity(0.45).toQColor(), 1));
        painter.drawPath(inner);
    }
}

CommandPassthroughBar::CommandPassthroughBar(TerminalSession& session, const Theme& theme, double fontSize,
                                             Callbacks callbacks, QWidget* parent)
    : TerminalKeyBarPanel(theme, fontSize, parent), m_session(session), m_callbacks(std::move(callbacks)) {
    clipboard = [] { return QGuiApplication::clipboard()->mimeData(); };
    imagePaste = [](const QMimeData& data) { return ImagePasteboard::pathPaste(data); };
    // The skill popup and its separator stand above the status row, inside the panel.
    m_skillMenu = new ComposerMenuView(this);
    m_skillMenu->onPick = [this](std::size_t row) { pickSkill(row); };
    m_skillSeparator = new QWidget(this);
    m_skillSeparator->setFixedHeight(1);
    m_skillSeparator->setAutoFillBackground(true);
    stack()->insertWidget(0, m_skillMenu);
    stack()->insertWidget(1, m_skillSeparator);
    m_skillMenu->hide();
    m_skillSeparator->hide();
    m_skillMention.observe({[this] { syncSkillPopup(); }, [this] { syncSkillPopup(); }});
    auto* drops = new FileDropCatcher(this);
    drops->onTargeted = [this](bool targeted) { setDropTargeted(targeted); };
    drops->onFileURLs = [this](const QList<QUrl>& urls) { insertDroppedPaths(urls); };
    connect(&m_session, &TerminalSession::currentBlockChanged, this, &CommandPassthroughBar::sync);
    sync();
    applyKeyCapture();
}

void CommandPassthroughBar::syncSkillPopup() {
    const std::vector<Skill>& matches = m_skillMention.matches();
    if (matches.empty()) {
        m_skillMenu->hide();
        m_skillSeparator->hide();
        return;
    }
    m_skillMenu->apply(ComposerMenu::skills(matches, (long long)m_skillMention.selectionIndex(), m_agent), m_theme,
                       m_fontSize);
    QPalette separator = m_skillSeparator->palette();
    separator.setColor(QPalette::Window,
                       (m_theme.isDark ? Color::grey(1) : Color::grey(0)).withOpacity(0.12 * 0.7).toQColor());
    m_skillSeparator->setPalette(separator);
    m_skillMenu->show();
    m_skillSeparator->show();
    m_skillMenu->updateGeometry();
}

void CommandPassthroughBar::pickSkill(std::size_t row) {
    m_skillMention.pickRow(row, mentionHandlers());
}

void CommandPassthroughBar::setDropTargeted(bool targeted) {
    // Made afresh for each drag: the tint follows the agent and the theme.
    m_dropSignal.setTargeted(targeted, this, panelRect().toRect(), [this] {
        return DropSignalOverlay::Content{m_theme, tint(), QStringLiteral("arrow.down.doc.fill"),
                                          QStringLiteral("Drop to paste path"), std::nullopt, true, kBarCornerRadius};
    });
}

void CommandPassthroughBar::resizeEvent(QResizeEvent* event) {
    TerminalKeyBarPanel::resizeEvent(event);
    m_dropSignal.setGeometry(panelRect().toRect());
}

void CommandPassthroughBar::setAgent(std::optional<CLIAgent> agent) {
    if (agent == m_agent)
        return;
    m_agent = agent;
    // A mention belongs to the agent it was typed to.
    m_skillMention.reset();
    sync();
}

void CommandPassthroughBar::sync() {
    const std::optional<Block>& current = m_session.currentBlock();
    setTexts(TerminalPaneLayout::passthroughLabel(
                 m_agent, current ? std::optional<std::string>(current->command) : std::nullopt),
             m_agent ? QStringLiteral("Ctrl+Shift+I improve prompt · Ctrl+Shift+V paste")
                     : QStringLiteral("Ctrl+C interrupt · Ctrl+Shift+V paste"));
    setTint(m_agent ? m_agent->brandColor() : m_theme.accent);
}

void CommandPassthroughBar::write(const std::string& text, bool pasted) {
    // The session's bracketed write drops marker bytes from the payload, so text taken from file
    // names or other programs cannot end the paste early.
    if (m_session.bracketedPasteEnabled()) {
        m_session.sendBracketedPaste(text, pasted);
        return;
    }
    if (!m_agent) {
        m_session.sendRaw(text);
        return;
    }
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '\n')
            escaped += "\x1b\r";
        else
            escaped += c;
    }
    m_session.sendRaw(escaped);
}

void CommandPassthroughBar::type(const std::string& text) {
    m_callbacks.onTypedInput();
    m_callbacks.onKeystroke(PromptKeystroke::typed(QString::fromStdString(text)));
    write(text, false);
}

void CommandPassthroughBar::paste(const std::string& text) {
    m_callbacks.onTypedInput();
    m_callbacks.onKeystroke(PromptKeystroke::typed(QString::fromStdString(text)));
    write(text, true);
}

void CommandPassthroughBar::takeInjectedText(const std::string& value) {
    m_skillMention.reset();
    std::string text = m_callbacks.resolveInjection(value);
    m_callbacks.onKeystroke(PromptKeystroke::typed(QString::fromStdString(text)));
    if (!m_agent && !m_session.bracketedPasteEnabled()) {
        // A plain program would take each line feed as Return and run every line; the user
        // submits, so line breaks become spaces and a trailing one goes.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        std::replace(text.begin(), text.end(), '\n', ' ');
        std::replace(text.begin(), text.end(), '\r', ' ');
    }
    write(text, true);
    claimKeyboard();
}

void CommandPassthroughBar::insertDroppedPaths(const QList<QUrl>& urls) {
    if (urls.isEmpty())
        return;
    const std::string text = FileDropCatcher::typedPaths(urls, m_session.workingDirectory());
    m_skillMention.reset();
    type(text);
    claimKeyboard();
}

PassthroughSkillMention::Handlers CommandPassthroughBar::mentionHandlers() {
    PassthroughSkillMention::Handlers h;
    h.suggest = [this](const std::string& query) { return m_callbacks.suggestSkills(query); };
    h.attach = [this](const Skill& skill) { return m_callbacks.onAttachSkill(skill); };
    h.erase = [this](std::size_t n) { m_session.sendRaw(std::string(n, '\x7f')); };
    h.insert = [this](const std::string& text) { type(text); };
    return h;
}

bool CommandPassthroughBar::handleKey(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Ctrl alone belongs to the program; Ctrl+Shift+V pastes and other Ctrl+Shift chords reach
    // the application's actions.
    if (KeyEncoder::isApplicationChord(modifiers)) {
        if (event->key() != Qt::Key_V)
            return false;
        const QMimeData* data = clipboard ? clipboard() : nullptr;
        if (!data)
            return false;
        if (const std::optional<QString> paths = imagePaste(*data)) {
            m_skillMention.reset();
            type(paths->toStdString());
            return true;
        }
        if (!data->hasText() || data->text().isEmpty())
            return false;
        m_skillMention.reset();
        paste(data->text().toStdString());
        return true;
    }
    if (m_agent && m_skillMention.intercept(PassthroughSkillMention::Key::from(*event), mentionHandlers()))
        return true;
    if (!m_agent && modifiers.testFlag(Qt::ControlModifier) && event->key() == Qt::Key_C) {
        m_session.cancelCurrentCommand();
        return true;
    }
    const std::optional<std::string> bytes = KeyEncoder::encode(
        TerminalKeyPress::fromEvent(*event), {.applicationCursorKeys = m_session.applicationCursorKeys()});
    if (!bytes)
        return false;
    if (!isNavigationKey(event->key()))
        m_callbacks.onTypedInput();
    m_callbacks.onKeystroke(PromptKeystroke::fromKeyEvent(*event));
    m_session.sendRaw(*bytes);
    return true;
}

AIChatInputBar::AIChatInputBar(TerminalSession& session, const Theme& theme, double fontSize, QWidget* parent)
    : TerminalKeyBarPanel(theme, fontSize, parent), m_session(session) {
    setTexts(QStringLiteral("AI session — keyboard goes to the assistant"),
             QStringLiteral("Enter sends · Esc ends · Ctrl+Shift+V paste"));
    setTint(theme.accent);
    applyKeyCapture();
}

bool AIChatInputBar::handleKey(QKeyEvent* event) {
    const std::shared_ptr<TerminalAIChat>& chat = m_session.aiChat();
    return chat ? chat->handleKey(*event) : false;
}

} // namespace kelvra
