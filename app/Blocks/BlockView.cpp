#include "Blocks/BlockView.h"

#include "Blocks/SelectableOutputText.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/ShadowCache.h"
#include "DesignSystem/SpringValue.h"
#include "DesignSystem/SymbolIcon.h"
#include "DesignSystem/WrappedLabel.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QFontDatabase>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kelvra {

namespace {

constexpr double cornerRadius = 8;
constexpr double railWidth = 2.5;
constexpr double railInset = 6;

double smallTextSize(double fontSize) { return std::max(fontSize - 3, 9.0); }

// The pane's texts are sized from the terminal font size, in the unit the terminal's own text
// uses, so the command line and the output beneath it match.
QFont paneFont(double size, QFont::Weight weight, bool monospaced) {
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    font.setPointSizeF(size);
    font.setWeight(weight);
    return font;
}

QString css(const QColor& color) {
    return QStringLiteral("color: rgba(%1, %2, %3, %4);")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

// Setting a style sheet parses it and restyles the label even when it is the one it has.
void setTextColor(QLabel* label, const QColor& color) {
    const QString sheet = css(color);
    if (label->styleSheet() != sheet)
        label->setStyleSheet(sheet);
}

QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The filled circle of a running command.
class RunningDot final : public QWidget {
public:
    explicit RunningDot(QWidget* parent) : QWidget(parent) { setFixedSize(6, 6); }
    void setColor(const QColor& color) {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(0, 0, 6, 6));
    }

private:
    QColor m_color;
};

} // namespace

BlockView::BlockView(QWidget* parent)
    : QWidget(parent),
      m_hover(new SpringValue(DS::hover(), 0, this)),
      m_glyph(plainLabel(this)),
      m_command(new WrappedLabel(this)),
      m_metadata(new QWidget(this)),
      m_branchIcon(new QLabel(m_metadata)),
      m_branch(plainLabel(m_metadata)),
      m_directory(plainLabel(m_metadata)),
      m_runningDot(new RunningDot(m_metadata)),
      m_duration(plainLabel(m_metadata)),
      m_exit(plainLabel(m_metadata)),
      m_cancelled(plainLabel(m_metadata)),
      m_outputSection(new QWidget(this)),
      m_trimmedNote(plainLabel(m_outputSection)),
      m_output(new SelectableOutputText(m_outputSection)) {
    setAttribute(Qt::WA_Hover);
    connect(m_hover, &SpringValue::changed, this, qOverload<>(&QWidget::update));

    m_glyph->setText(QStringLiteral(">"));
    m_command->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_command->setContextMenuPolicy(Qt::NoContextMenu); // the block's menu
    m_command->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_cancelled->setText(QStringLiteral("cancelled"));

    auto* metadata = new QHBoxLayout(m_metadata);
    metadata->setContentsMargins(0, 0, 0, 0);
    metadata->setSpacing(8);
    auto* branch = new QHBoxLayout;
    branch->setSpacing(3);
    branch->addWidget(m_branchIcon);
    branch->addWidget(m_branch);
    metadata->addLayout(branch);
    for (QWidget* item : {static_cast<QWidget*>(m_directory), m_runningDot, static_cast<QWidget*>(m_duration),
                          static_cast<QWidget*>(m_exit), static_cast<QWidget*>(m_cancelled)})
        metadata->addWidget(item, 0, Qt::AlignVCenter);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(m_glyph, 0, Qt::AlignTop);
    header->addWidget(m_command, 1, Qt::AlignTop);
    header->addSpacerItem(new QSpacerItem(12, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    header->addWidget(m_metadata, 0, Qt::AlignTop);

    auto* output = new QVBoxLayout(m_outputSection);
    output->setContentsMargins(0, 0, 0, 0);
    output->setSpacing(0);
    output->addWidget(m_trimmedNote);
    output->addWidget(m_output);

    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(12, 8, 12, 8);
    body->setSpacing(4);
    body->addLayout(header);
    body->addWidget(m_outputSection);
}

BlockView::~BlockView() = default;

bool BlockView::isFailed(const BlockStatus& status) {
    const std::int32_t code = status.exitCode();
    return status.kind() == BlockStatus::Kind::finished && code != 0 && code != 130 && code != 141;
}

std::optional<QColor> BlockView::railColor(const Block& block, const Theme& theme) {
    if (isFailed(block.status))
        return theme.ansiNormal[1].toQColor();
    if (block.isBookmarked)
        return theme.ansiNormal[3].toQColor();
    return std::nullopt;
}

QString BlockView::formatDuration(double seconds) {
    if (seconds < 1)
        return QString::asprintf("%.0fms", seconds * 1000);
    if (seconds < 60)
        return QString::asprintf("%.1fs", seconds);
    const auto whole = std::int64_t(seconds);
    return QStringLiteral("%1m %2s").arg(whole / 60).arg(whole % 60);
}

void BlockView::apply(const Block& block, const Inputs& inputs) {
    m_inputs = inputs;
    m_running = block.status.isRunning();
    m_bookmarked = block.isBookmarked;
    m_railColor = railColor(block, inputs.theme);
    applyHeader(block);
    applyMetadata(block);
    applyOutput(block);
    updateMetadataVisibility();
    update();
}

void BlockView::applyHeader(const Block& block) {
    const Theme& theme = m_inputs.theme;
    const QColor glyphColor = isFailed(block.status) ? theme.ansiNormal[1].toQColor() : theme.accent.toQColor();
    m_glyph->setFont(paneFont(m_inputs.fontSize, QFont::Bold, true));
    setTextColor(m_glyph, shown(glyphColor));
    m_command->setFont(paneFont(m_inputs.fontSize, QFont::Normal, true));
    setTextColor(m_command, shown(theme.foreground.toQColor()));

    const QString command = QString::fromStdString(block.command);
    const std::optional<BlockFindHighlights>& find = m_inputs.findHighlights;
    if (find && !find->commandRanges.empty() && !command.isEmpty()) {
        m_command->setTextFormat(Qt::RichText);
        m_command->setText(attributedCommand(command, *find));
    } else {
        m_command->setTextFormat(Qt::PlainText);
        m_command->setText(command.isEmpty() ? QStringLiteral("(interactive input)") : command);
    }
}

QString BlockView::attributedCommand(const QString& command, const BlockFindHighlights& highlights) const {
    // Each character's highlight, the current match over the others; the text itself is escaped,
    // so markup in a command shows as typed.
    std::vector<double> strength(std::size_t(command.size()), 0);
    const auto mark = [&](const TerminalFindRange& range, double opacity) {
        if (range.location < 0 || range.length < 0 || range.end() > command.size())
            return; // does not convert
        for (qsizetype i = range.location; i < range.end(); ++i)
            strength[std::size_t(i)] = opacity;
    };
    for (const TerminalFindRange& range : highlights.commandRanges)
        mark(range, 0.28);
    if (highlights.currentCommandRange)
        mark(*highlights.currentCommandRange, 0.6);

    const Color& yellow = m_inputs.theme.ansiNormal[3];
    QString html = QStringLiteral("<span style=\"white-space: pre-wrap\">");
    qsizetype start = 0;
    for (qsizetype i = 1; i <= command.size(); ++i) {
        if (i < command.size() && strength[std::size_t(i)] == strength[std::size_t(start)])
            continue;
        const QString piece = command.mid(start, i - start).toHtmlEscaped();
        const double opacity = strength[std::size_t(start)];
        if (opacity > 0) {
            const QColor color = yellow.withOpacity(opacity).toQColor();
            html += QStringLiteral("<span style=\"background-color: rgba(%1, %2, %3, %4)\">%5</span>")
                        .arg(color.red())
                        .arg(color.green())
                        .arg(color.blue())
                        .arg(color.alphaF())
                        .arg(piece);
        } else {
            html += piece;
        }
        start = i;
    }
    return html + QStringLiteral("</span>");
}

void BlockView::applyMetadata(const Block& block) {
    const Theme& theme = m_inputs.theme;
    const QFont font = paneFont(smallTextSize(m_inputs.fontSize), QFont::Normal, false);
    const QColor tertiary = shown(theme.foreground.withOpacity(0.35).toQColor());
    for (QLabel* label : {m_branch, m_directory, m_duration, m_exit, m_cancelled}) {
        label->setFont(font);
        setTextColor(label, tertiary);
    }

    m_branchIcon->setVisible(block.gitBranch.has_value());
    m_branch->setVisible(block.gitBranch.has_value());
    if (block.gitBranch) {
        m_branch->setText(QString::fromStdString(*block.gitBranch));
        const double iconSize = smallTextSize(m_inputs.fontSize);
        const double ratio = devicePixelRatioF();
        QPixmap icon =
            QPixmap::fromImage(SymbolIcon::render(QStringLiteral("arrow.triangle.branch"), iconSize, tertiary, ratio));
        icon.setDevicePixelRatio(ratio);
        m_branchIcon->setPixmap(icon);
    }
    m_directory->setText(QString::fromStdString(block.displayDirectory()));

    m_runningDot->setVisible(m_running);
    static_cast<RunningDot*>(m_runningDot)->setColor(theme.accent.toQColor());
    std::optional<double> seconds;
    if (!m_running && block.finishedAt)
        seconds = std::chrono::duration<double>(*block.finishedAt - block.startedAt).count();
    m_duration->setVisible(seconds && *seconds >= 0.05);
    if (seconds)
        m_duration->setText(formatDuration(*seconds));

    const BlockStatus& status = block.status;
    const bool exited = status.kind() == BlockStatus::Kind::finished && status.exitCode() != 0;
    m_exit->setVisible(exited);
    if (exited) {
        m_exit->setText(QString::asprintf("exit %d", status.exitCode()));
        const QColor color = isFailed(status) ? theme.ansiNormal[1].toQColor() : theme.foreground.withOpacity(0.55).toQColor();
        setTextColor(m_exit, shown(color));
    }
    m_cancelled->setVisible(status.kind() == BlockStatus::Kind::cancelled);
}

void BlockView::applyOutput(const Block& block) {
    const std::size_t count = block.outputLines.size();
    m_outputSection->setVisible(count > 0);
    if (count == 0)
        return;
    const std::size_t dropped = m_inputs.isLive && count > liveLineWindow ? count - liveLineWindow : 0;
    const std::int64_t trimmed = block.truncatedLineCount + std::int64_t(dropped);
    m_trimmedNote->setVisible(trimmed > 0);
    if (trimmed > 0) {
        m_trimmedNote->setFont(paneFont(smallTextSize(m_inputs.fontSize), QFont::Normal, false));
        setTextColor(m_trimmedNote, shown(m_inputs.theme.foreground.withOpacity(0.35).toQColor()));
        m_trimmedNote->setText(QStringLiteral("\u2026 %1 earlier lines trimmed \u2026").arg(trimmed));
    }

    SelectableOutputText::Inputs text;
    text.lines = SelectableOutputText::LineRange(block.outputLines.cbegin() + std::ptrdiff_t(dropped),
                                                 block.outputLines.cend());
    text.theme = m_inputs.theme;
    text.fontSize = m_inputs.fontSize;
    text.contentGeneration = m_inputs.contentGeneration;
    text.firstLineNumber = block.truncatedLineCount + std::int64_t(dropped);
    text.opacity = m_inputs.opacity;
    if (const std::optional<BlockFindHighlights>& find = m_inputs.findHighlights) {
        const auto shift = std::int64_t(dropped);
        for (const auto& [line, ranges] : find->outputLineRanges)
            if (line >= shift)
                text.findLineRanges.emplace(line - shift, ranges);
        if (find->currentOutput && find->currentOutput->line >= shift)
            text.currentFind = BlockFindHighlights::OutputPosition{find->currentOutput->line - shift,
                                                                   find->currentOutput->range};
    }
    text.onInteractionEnded = m_inputs.onOutputInteraction;
    text.onSelectionTrackingChanged = m_inputs.onSelectionTrackingChanged;
    if (m_inputs.finishedBlock && !m_inputs.isLive)
        text.readLine = [block = m_inputs.finishedBlock, dropped](std::size_t index) -> const StyledLine& {
            static const StyledLine gone;
            const Block* now = block();
            return now && dropped + index < now->outputLines.size() ? now->outputLines[dropped + index] : gone;
        };
    m_output->apply(text);
}

QColor BlockView::shown(QColor color) const {
    color.setAlphaF(float(color.alphaF() * m_inputs.opacity));
    return color;
}

void BlockView::updateMetadataVisibility() { m_metadata->setVisible(m_hovered || m_running); }

void BlockView::setHovered(bool hovered) {
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_hover->setTarget(hovered ? 1 : 0);
    updateMetadataVisibility();
}

void BlockView::finishAnimations() { m_hover->snapTo(m_hover->target()); }

void BlockView::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QWidget::enterEvent(event);
}

void BlockView::leaveEvent(QEvent* event) {
    setHovered(false);
    QWidget::leaveEvent(event);
}

std::unique_ptr<QMenu> BlockView::makeContextMenu() {
    auto menu = std::make_unique<QMenu>();
    const auto entry = [&](const QString& title, BlockAction action) {
        // The callback of the menu's moment, not of a later update.
        connect(menu->addAction(title), &QAction::triggered, this,
                [onAction = m_inputs.onAction, action] { onAction(action); });
    };
    entry(QStringLiteral("Copy command"), BlockAction::copyCommand);
    entry(QStringLiteral("Copy output"), BlockAction::copyOutput);
    entry(QStringLiteral("Copy both"), BlockAction::copyBoth);
    menu->addSeparator();
    entry(QStringLiteral("Re-input command"), BlockAction::reinputCommand);
    entry(QStringLiteral("Re-input command with sudo"), BlockAction::reinputCommandWithSudo);
    menu->addSeparator();
    entry(m_bookmarked ? QStringLiteral("Remove bookmark") : QStringLiteral("Bookmark block"), BlockAction::toggleBookmark);
    return menu;
}

void BlockView::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu = makeContextMenu();
    menu->exec(event->globalPos());
    event->accept();
}

void BlockView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(m_inputs.opacity);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = m_inputs.theme;
    const double hover = std::clamp(m_hover->value(), 0.0, 1.0);
    const QRectF bounds = QRectF(rect());

    if (hover > 0) {
        QPainterPath shape;
        shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
        painter.fillPath(shape, DesignPaint::neutral(theme, 0.04 * hover));
        const LinearGradientSpec rim = theme.rimStroke(0.55 * hover);
        QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
        for (std::size_t i = 0; i < rim.stops.size(); ++i)
            gradient.setColorAt(rim.stops.size() > 1 ? double(i) / double(rim.stops.size() - 1) : 0, rim.stops[i].toQColor());
        DesignPaint::strokeInside(painter, bounds, cornerRadius, 1, QBrush(gradient));
    }

    if (m_inputs.showDivider && hover < 1)
        painter.fillRect(QRectF(0, bounds.height() - 1, bounds.width(), 1), DesignPaint::neutral(theme, 0.12 * (1 - hover)));

    if (m_railColor) {
        const QRectF rail(0, railInset, railWidth, std::max(0.0, bounds.height() - 2 * railInset));
        QColor glow = *m_railColor;
        glow.setAlphaF(0.6);
        ShadowCache::instance().drawRoundedRect(painter, rail, railWidth / 2, ShadowSpec{glow, 3, QPointF()});
        painter.setPen(Qt::NoPen);
        painter.setBrush(*m_railColor);
        painter.drawRoundedRect(rail, railWidth / 2, railWidth / 2);
    }
}

} // namespace kelvra

#include "moc_BlockView.cpp"
