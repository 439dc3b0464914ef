#include "Blocks/AltScreenView.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "Blocks/GridCanvas.h"
#include "Blocks/GridKeyHandler.h"
#include "Blocks/FileDropCatcher.h"
#include "Blocks/GridSelectionOverlay.h"
#include "Blocks/ImagePasteboard.h"
#include "Blocks/RawKeyCapture.h"
#include "Terminal/GridSelectionSpans.h"
#include "Completion/CompletionEngine.h"
#include "Skills/Skill.h"
#include "Terminal/TerminalSession.h"
#include "core/ShellQuote.h"

namespace kelvra {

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
    m_jump = new QToolButton(this);
    m_jump->setCursor(Qt::PointingHandCursor);
    m_jump->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_jump->hide();
    connect(m_jump, &QToolButton::clicked, this, [this] { m_session.scrollGridToBottom(); });
    auto* drops = new FileDropCatcher(this);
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

void AltScreenView::setAgentRunning(bool running) { m_agentRunning = running; }

void AltScreenView::setFindSpans(std::map<std::int64_t, std::vector<RowFindSpan>> spans) {
    m_findSpans = std::move(spans);
    refresh();
}

void AltScreenView::resizeEvent(QResizeEvent*) {
    m_keys->setGeometry(rect());
    m_overlay->setGeometry(rect());
    m_canvas->setGeometry(QRect(int(horizontalInset), 0, std::max(0, width() - int(horizontalInset)), height()));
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
    m_canvas->setRows(std::move(rows));
    m_canvas->setCursor(frame.cursor, m_paneFocused, m_theme->accent);
    std::vector<GridCanvas::LinkSegment> links;
    if (m_hoveredLink)
        for (const auto& s : m_hoveredLink->segments)
            links.push_back({s.row, s.firstColumn, s.lastColumn});
    m_canvas->setLinkSegments(std::move(links), m_theme->accent);

    const std::int64_t below = m_session.grid().scrollbackRowsBelowViewport();
    m_jump->setVisible(below >= 1);
    if (below >= 1) {
        m_jump->setText(QString::fromUtf8("↓ %1 lines").arg(below));
        const QColor text = m_theme->foreground.withOpacity(0.55).toQColor();
        const QColor wash = (m_theme->isDark ? Color::white() : Color::black()).withOpacity(0.04 * 0.9).toQColor();
        m_jump->setStyleSheet(QStringLiteral("QToolButton{color:%1;background:%2;border:1px solid %3;border-radius:%4px;"
                                             "padding:5px 9px;font-family:monospace;font-size:%5pt;}")
                                  .arg(text.name(QColor::HexArgb), wash.name(QColor::HexArgb),
                                       m_theme->foreground.withOpacity(0.12).toQColor().name(QColor::HexArgb))
                                  .arg(12)
                                  .arg(std::max(m_fontSize - 4, 9.0)));
        m_jump->adjustSize();
        m_jump->move(width() - m_jump->width() - 10, height() - m_jump->height() - 10);
        m_jump->raise();
    }
    applyOverlay();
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
    std::string text;
    for (const QUrl& url : urls) {
        const std::string path = QDir::cleanPath(url.toLocalFile()).toStdString();
        const std::string relative = Skill::relativePath(m_session.workingDirectory(), path);
        std::string candidate = relative.starts_with("..") || relative.starts_with("/") ? path : relative;
        if (CompletionEngine::needsQuoting(candidate))
            candidate = ShellQuote::doubleQuoted(candidate);
        text += candidate + " ";
    }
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
    GridKeyHandler::Context context;
    context.session = &m_session;
    context.agentRunning = m_agentRunning;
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
