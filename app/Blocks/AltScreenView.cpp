#include "Blocks/AltScreenView.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "Blocks/ComposerMenuView.h"
#include "Blocks/FileDropCatcher.h"
#include "Blocks/GridCanvas.h"
#include "Blocks/GridKeyHandler.h"
#include "Blocks/GridSelectionOverlay.h"
#include "Blocks/ImagePasteboard.h"
#include "Blocks/LatencyTrace.h"
#include "Blocks/RawKeyCapture.h"
#include "Completion/CompletionEngine.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/DropSignal.h"
#include "DesignSystem/ShadowCache.h"
#include "DesignSystem/SymbolIcon.h"
#include "Skills/Skill.h"
#include "Terminal/GridSelectionSpans.h"
#include "Terminal/TerminalSession.h"
#include "core/ShellQuote.h"

namespace kelvra {

namespace {

// The floating controls keep this margin to the view's edges; their shadows are drawn in it.
constexpr int kFloatMargin = 10;
// The skill popup's widest, centred at the bottom of a wide grid.
constexpr int kSkillPopupWidth = 560;

// The capsule that returns the view to the live bottom: a symbol and the count of rows below.
// The widget is larger than the capsule by the margin, which holds its shadow; only the capsule
// takes clicks.
class JumpControl final : public QAbstractButton {
public:
    explicit JumpControl(QWidget* parent) : QAbstractButton(parent) { setCursor(Qt::PointingHandCursor); }

    void setLook(std::shared_ptr<const Theme> theme, double fontSize) {
        m_theme = std::move(theme);
        m_fontSize = fontSize;
        resize(sizeHint());
        update();
    }

    QSize sizeHint() const override {
        const QSizeF capsule = capsuleSize();
        return {int(std::ceil(capsule.width())) + 2 * kFloatMargin, int(std::ceil(capsule.height())) + 2 * kFloatMargin};
    }

protected:
    bool hitButton(const QPoint& pos) const override { return capsule().contains(QPointF(pos)); }

    void paintEvent(QPaintEvent*) override {
        if (!m_theme)
            return;
        const Theme& theme = *m_theme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF shape = capsule();
        const double radius = shape.height() / 2;
        // The capsule is nearly clear: its shadow shows around it, not through it.
        QPainterPath around;
        around.addRect(QRectF(rect()));
        QPainterPath pill;
        pill.addRoundedRect(shape, radius, radius);
        painter.save();
        painter.setClipPath(around.subtracted(pill));
        ShadowCache::instance().drawRoundedRect(painter, shape, radius, {QColor(0, 0, 0, 64), 8, QPointF(0, 2)});
        painter.restore();
        painter.setPen(Qt::NoPen);
        painter.setBrush(DesignPaint::neutral(theme, 0.04 * 0.9));
        painter.drawRoundedRect(shape, radius, radius);
        DesignPaint::strokeInside(painter, shape, radius, 1, DesignPaint::vertical(shape, theme.rimStroke(0.7)));

        const QColor ink = DesignPaint::withOpacity(theme.foreground, 0.55);
        const double symbol = symbolSize();
        const QFont font = textFont();
        const QFontMetricsF metrics(font);
        double x = shape.left() + kInsetX;
        SymbolIcon::paint(painter, QRectF(x, shape.center().y() - symbol / 2, symbol, symbol),
                          QStringLiteral("arrow.down.to.line"), symbol, ink);
        x += symbol + kSpacing;
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRectF(x, shape.top(), metrics.horizontalAdvance(text()) + 1, shape.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    static constexpr double kInsetX = 9, kInsetY = 5, kSpacing = 5;

    double symbolSize() const { return std::max(m_fontSize - 5, 8.0); }
    QFont textFont() const { return DesignPaint::font(std::max(m_fontSize - 4, 9.0), QFont::Normal, true); }
    QSizeF capsuleSize() const {
        const QFontMetricsF metrics(textFont());
        return {kInsetX + symbolSize() + kSpacing + metrics.horizontalAdvance(text()) + kInsetX,
                kInsetY + std::max(symbolSize(), metrics.height()) + kInsetY};
    }
    QRectF capsule() const { return QRectF(QPointF(kFloatMargin, kFloatMargin), capsuleSize()); }

    std::shared_ptr<const Theme> m_theme;
    double m_fontSize = 13;
};

// The rounded card around the skill popup, with its shadow in the margin around it.
class SkillPopupFrame final : public QWidget {
public:
    explicit SkillPopupFrame(QWidget* parent) : QWidget(parent) {}

    void setTheme(std::shared_ptr<const Theme> theme) {
        m_theme = std::move(theme);
        update();
    }

    QRectF card() const { return QRectF(rect()).adjusted(kFloatMargin, kFloatMargin, -kFloatMargin, -kFloatMargin); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_theme)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF shape = card();
        ShadowCache::instance().drawRoundedRect(painter, shape, kRadius, {QColor(0, 0, 0, 64), 12, QPointF(0, 4)});
        // The menu draws on the view's own background, so the card carries that under its wash.
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme->background.toQColor());
        painter.drawRoundedRect(shape, kRadius, kRadius);
        painter.setBrush(DesignPaint::neutral(*m_theme, 0.04));
        painter.drawRoundedRect(shape, kRadius, kRadius);
        DesignPaint::strokeInside(painter, shape, kRadius, 1, DesignPaint::vertical(shape, m_theme->rimStroke(0.7)));
    }

private:
    static constexpr double kRadius = 12;
    std::shared_ptr<const Theme> m_theme;
};

} // namespace

AltScreenView::AltScreenView(TerminalSession& session, const Theme& theme, double fontSize, Callbacks callbacks,
                             std::shared_ptr<Scheduler> scheduler, QWidget* parent)
    : QWidget(parent), m_session(session), m_theme(std::make_shared<const Theme>(theme)), m_fontSize(fontSize), m_callbacks(std::move(callbacks)) {
    copyText = [](const QString& text) {
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setText(text);
    };
    clipboard = [] { return QGuiApplication::clipboard()->mimeData(); };
    imagePaste = [](const QMimeData& data) { return ImagePasteboard::pathPaste(data); };

    m_keys = new RawKeyCapture({}, this);
    m_canvas = new GridCanvas(std::move(scheduler), this);
    m_overlay = new GridSelectionOverlay({}, this);
    m_jump = new JumpControl(this);
    m_jump->hide();
    connect(m_jump, &QAbstractButton::clicked, this, [this] { m_session.scrollGridToBottom(); });
    auto* popup = new SkillPopupFrame(this);
    m_skillPopup = popup;
    m_skillMenu = new ComposerMenuView(popup);
    m_skillMenu->onPick = [this](std::size_t row) { pickSkill(row); };
    popup->hide();
    m_skillMention.observe({[this] { syncSkillPopup(); }, [this] { syncSkillPopup(); }});
    auto* drops = new FileDropCatcher(this);
    drops->onTargeted = [this](bool targeted) { setDropTargeted(targeted); };
    drops->onFileURLs = [this](const QList<QUrl>& urls) { insertDroppedPaths(urls); };
    connect(&m_session, &TerminalSession::gridGenerationChanged, this, &AltScreenView::refresh);
    connect(&m_session, &TerminalSession::screenModeChanged, this, &AltScreenView::applyOverlay);
    applyKeyCapture();
    refresh();
}

AltScreenView::~AltScreenView() = default;

std::pair<int, int> AltScreenView::gridSize(QSizeF area, TerminalCellMetrics::CellSize cell) {
    const auto fit = [](double length, double step) {
        return step > 0 && length > 0 ? int(std::min(1e6, std::floor(length / step))) : 0;
    };
    return {std::max(2, fit(area.width() - 2 * horizontalInset, cell.width)), std::max(2, fit(area.height(), cell.height))};
}

TerminalCellMetrics::CellSize AltScreenView::cellSize() const { return TerminalCellMetrics::cellSize(m_fontSize); }

void AltScreenView::setTheme(const Theme& theme) {
    m_theme = std::make_shared<const Theme>(theme);
    update();
    refresh();
    syncSkillPopup();
}

void AltScreenView::setPaneFocused(bool focused) {
    if (focused == m_paneFocused)
        return;
    m_paneFocused = focused;
    applyKeyCapture();
    refresh();
}

void AltScreenView::setRefocusToken(std::int64_t token) {
    m_refocusToken = token;
    applyKeyCapture();
}

void AltScreenView::setAgent(std::optional<CLIAgent> agent) {
    if (agent == m_agent)
        return;
    m_agent = agent;
    // A mention belongs to the agent it was typed to.
    m_skillMention.reset();
    syncSkillPopup();
}

void AltScreenView::setFindSpans(std::map<std::int64_t, std::vector<RowFindSpan>> spans) {
    m_findSpans = std::move(spans);
    refresh();
}

void AltScreenView::resizeEvent(QResizeEvent*) {
    m_keys->setGeometry(rect());
    m_overlay->setGeometry(rect());
    m_canvas->setGeometry(QRect(int(horizontalInset), 0, std::max(0, width() - int(horizontalInset)), height()));
    m_dropSignal.setGeometry(rect());
    syncSkillPopup();
    const auto grid = gridSize(QSizeF(size()), cellSize());
    // Only a changed area resizes the program: a font change alone keeps its grid.
    if (m_sentSize != grid) {
        m_sentSize = grid;
        m_session.resize(grid.first, grid.second);
    }
    refresh();
}

void AltScreenView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_theme->background.toQColor());
}

void AltScreenView::refresh() {
    const TerminalGridFrame& frame = m_session.gridFrame();
    const auto cell = cellSize();
    std::vector<GridRowView> rows;
    rows.reserve(frame.lines.size());
    for (std::size_t i = 0; i < frame.lines.size(); ++i) {
        GridRowView row{frame.lines[i], std::nullopt, {}, cell, m_theme, m_fontSize};
        if (m_selection)
            if (const auto span = columnSpan(*m_selection, std::int64_t(i) + frame.viewportTop, frame.columns))
                row.selectionSpan = span;
        if (const auto found = m_findSpans.find(std::int64_t(i)); found != m_findSpans.end())
            row.findSpans = found->second;
        rows.push_back(std::move(row));
    }
    const bool rowsChanged = !m_canvas->setRows(std::move(rows)).empty();
    if (LatencyTrace* trace = LatencyTrace::active(); trace && rowsChanged)
        trace->contentChanged(this, LatencyTrace::Clock::now());
    m_canvas->setCursor(frame.cursor, m_paneFocused, m_theme->accent);
    std::vector<GridCanvas::LinkSegment> links;
    if (m_hoveredLink)
        for (const auto& s : m_hoveredLink->segments)
            links.push_back({s.row, s.firstColumn, s.lastColumn});
    m_canvas->setLinkSegments(std::move(links), m_theme->accent);

    syncJumpControl();
    applyOverlay();
}

void AltScreenView::syncJumpControl() {
    const std::int64_t below = m_session.grid().scrollbackRowsBelowViewport();
    m_jump->setVisible(below >= 1);
    if (below < 1)
        return;
    m_jump->setText(tr("%1 lines").arg(below));
    static_cast<JumpControl*>(m_jump)->setLook(m_theme, m_fontSize);
    // The widget's edge is the control's margin: its corner sits in the view's.
    m_jump->move(width() - m_jump->width(), height() - m_jump->height());
    m_jump->raise();
    m_skillPopup->raise();
}

void AltScreenView::syncSkillPopup() {
    const auto& matches = m_skillMention.matches();
    if (matches.empty()) {
        m_skillPopup->hide();
        return;
    }
    m_skillMenu->apply(ComposerMenu::skills(matches, (long long)m_skillMention.selectionIndex(), m_agent), *m_theme,
                       m_fontSize);
    static_cast<SkillPopupFrame*>(m_skillPopup)->setTheme(m_theme);
    const int available = std::max(0, width() - 2 * kFloatMargin);
    const int menuWidth = std::min(available, kSkillPopupWidth);
    const int menuHeight = m_skillMenu->sizeHint().height();
    const QSize frame(menuWidth + 2 * kFloatMargin, menuHeight + 2 * kFloatMargin);
    m_skillPopup->setGeometry((width() - frame.width()) / 2, height() - frame.height(), frame.width(), frame.height());
    m_skillMenu->setGeometry(kFloatMargin, kFloatMargin, menuWidth, menuHeight);
    m_skillPopup->show();
    m_skillPopup->raise();
}

void AltScreenView::pickSkill(std::size_t row) {
    m_skillMention.pickRow(row, mentionHandlers());
}

void AltScreenView::setDropTargeted(bool targeted) {
    // Made afresh for each drag: the theme and the working directory it names may have changed.
    const bool entered = m_dropSignal.setTargeted(targeted, this, rect(), [this] {
        const std::string directory = m_session.displayWorkingDirectory();
        return DropSignalOverlay::Content{
            *m_theme, m_theme->accent, QStringLiteral("arrow.down.doc.fill"), QStringLiteral("Drop to paste path"),
            directory.empty() ? std::nullopt : std::optional<QString>(QString::fromStdString(directory)), false, 0};
    });
    if (!entered)
        return;
    // The signal lies under the jump control and the skill popup.
    m_jump->raise();
    m_skillPopup->raise();
}

void AltScreenView::applyOverlay() {
    const TerminalGridFrame& frame = m_session.gridFrame();
    const auto cell = cellSize();
    GridSelectionOverlay::Configuration c;
    c.cellSize = QSizeF(cell.width, cell.height);
    c.columns = frame.columns;
    c.rows = std::int64_t(frame.lines.size());
    c.horizontalInset = horizontalInset;
    c.lineText = [this](std::int64_t row) {
        const auto& lines = m_session.gridFrame().lines;
        return row >= 0 && row < std::int64_t(lines.size()) ? lines[std::size_t(row)].plainText() : std::string();
    };
    c.onSelectionChanged = [this](const std::optional<GridSelection>& selection) {
        m_selection = selection;
        refresh();
    };
    c.onSelectionEnded = [this](const GridSelection& selection) {
        const std::string text = m_session.gridSelectionText(selection);
        if (!text.empty())
            copyText(QString::fromStdString(text));
    };
    c.onPlainClick = [this] {
        m_selection.reset();
        ++m_keyboardClaimToken;
        applyKeyCapture();
        refresh();
    };
    c.onScroll = [this](std::int64_t rows, const GridPoint& point) { m_session.deliverWheel(rows, point.row, point.col); };
    c.viewportTop = [this] { return m_session.gridFrame().viewportTop; };
    const auto mayScroll = [this] {
        GridEngine& grid = m_session.grid();
        return grid.supportsScrollback() && !grid.activeScreenIsAlternate() && !m_session.declaredAlternateScreen();
    };
    if (mayScroll())
        c.onSelectionScroll = [this, mayScroll](std::int64_t rows) {
            if (mayScroll())
                m_session.scrollGrid(rows);
        };
    c.reportsMouseButtons = [this] { return m_session.mouseTrackingMode().has_value(); };
    c.onMouseReport = [this](GridSelectionOverlay::MouseAction action, const GridPoint& point,
                             Qt::KeyboardModifiers modifiers) {
        const std::string bytes = m_session.mouseButtonPayload(action, point.row, point.col, modifiers);
        if (!bytes.empty())
            m_session.sendRaw(bytes);
    };
    c.onHoveredLinkChanged = [this](const std::optional<GridLink>& link) {
        m_hoveredLink = link;
        refresh();
    };
    c.onOpenLink = [this](const QUrl& url, Qt::KeyboardModifiers modifiers) {
        if (m_callbacks.onOpenLink)
            m_callbacks.onOpenLink(url, modifiers);
    };
    m_overlay->apply(c);
}

void AltScreenView::applyKeyCapture() {
    m_keys->update({m_paneFocused, m_refocusToken + m_keyboardClaimToken, [this](QKeyEvent* e) { return handleKey(e); },
                    [](bool) {}});
}

void AltScreenView::deliverTypedText(const std::string& text) {
    m_callbacks.onKeystroke(PromptKeystroke::typed(QString::fromStdString(text)));
    // The session's bracketed write drops marker bytes from the payload, so a name holding the
    // end marker cannot end the paste early.
    if (m_session.bracketedPasteEnabled())
        m_session.sendBracketedPaste(text, false);
    else
        m_session.sendRaw(text);
}

void AltScreenView::insertDroppedPaths(const QList<QUrl>& urls) {
    if (urls.isEmpty())
        return;
    const std::string text = FileDropCatcher::typedPaths(urls, m_session.workingDirectory());
    m_skillMention.reset();
    deliverTypedText(text);
}

PassthroughSkillMention::Handlers AltScreenView::mentionHandlers() {
    PassthroughSkillMention::Handlers h;
    h.suggest = [this](const std::string& query) {
        return m_callbacks.suggestSkills ? m_callbacks.suggestSkills(query) : std::vector<Skill>{};
    };
    h.attach = [this](const Skill& skill) {
        return m_callbacks.onAttachSkill ? m_callbacks.onAttachSkill(skill) : std::nullopt;
    };
    h.erase = [this](std::size_t n) { m_session.sendRaw(std::string(n, '\x7f')); };
    h.insert = [this](const std::string& text) { deliverTypedText(text); };
    return h;
}

bool AltScreenView::handleKey(QKeyEvent* event) {
    if (LatencyTrace* trace = LatencyTrace::active())
        trace->keyPressed(this, LatencyTrace::Clock::now());
    GridKeyHandler::Context context;
    context.session = &m_session;
    context.agent = m_agent;
    context.selection = &m_selection;
    context.skillMention = &m_skillMention;
    context.mentionHandlers = mentionHandlers();
    context.onTypedInput = m_callbacks.onTypedInput;
    context.onKeystroke = m_callbacks.onKeystroke;
    context.clipboard = clipboard;
    context.imagePaste = imagePaste;
    context.copyText = copyText;
    return GridKeyHandler::handleKey(*event, context);
}

} // namespace kelvra

#include "moc_AltScreenView.cpp"
