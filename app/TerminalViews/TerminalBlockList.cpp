#include "TerminalViews/TerminalBlockList.h"

#include <QClipboard>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "AppModel/AppModel.h"
#include "Agents/CLIAgentSessionTracker.h"
#include "Blocks/FileDropCatcher.h"
#include "Blocks/SelectableOutputText.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/DropSignal.h"
#include "DesignSystem/SymbolIcon.h"
#include "Terminal/TerminalCellMetrics.h"
#include "Terminal/TerminalSession.h"
#include "TerminalViews/TerminalPaneLayout.h"

namespace kelvra {

namespace {

constexpr int kScrollAnimationMs = 150;
constexpr double kRestoredOpacity = 0.75;

// "Restored session" between two rules: where the scrollback read back from disk ends.
class RestoredDivider final : public QWidget {
public:
    explicit RestoredDivider(QWidget* parent) : QWidget(parent) {
        setFont(DesignPaint::font(9, QFont::DemiBold));
        setFixedHeight(QFontMetrics(font()).height() + 12);
    }
    Theme theme;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRectF row = QRectF(rect()).adjusted(12, 6, -12, -6);
        const QString text = QStringLiteral("Restored session");
        const double textWidth = QFontMetricsF(font()).horizontalAdvance(text);
        const double rule = std::max(0.0, (row.width() - textWidth - 16) / 2);
        const QColor ruleColor = (theme.isDark ? Color::grey(1) : Color::grey(0)).withOpacity(0.12).toQColor();
        const double y = std::round(row.center().y());
        painter.fillRect(QRectF(row.left(), y, rule, 1), ruleColor);
        painter.fillRect(QRectF(row.right() - rule, y, rule, 1), ruleColor);
        painter.setFont(font());
        painter.setPen(theme.foreground.withOpacity(0.35).toQColor());
        painter.drawText(QRectF(row.left() + rule + 8, row.top(), textWidth, row.height()), Qt::AlignCenter, text);
    }
};

// The working directory under the list, cut at its head so the end of the path stays visible.
class WorkingDirectoryPill final : public QWidget {
public:
    explicit WorkingDirectoryPill(QWidget* parent) : QWidget(parent) {}
    Theme theme;
    double fontSize = 13;
    QString path;

    QFont textFont() const { return DesignPaint::font(std::max(fontSize - 3, 9.0), QFont::Medium, true); }
    double iconSize() const { return std::max(fontSize - 5, 8.0); }
    QSize sizeHint() const override {
        return {100, int(std::ceil(QFontMetricsF(textFont()).height())) + 8 + 6};
    }
    // The text as drawn in the pill at its current width.
    QString shownText() const {
        const double room = width() - 16 - 16 - iconSize() - 5;
        return QFontMetricsF(textFont()).elidedText(path, Qt::ElideLeft, std::max(0.0, room));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont font = textFont();
        const QString text = shownText();
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
        const double height = QFontMetricsF(font).height() + 8;
        const QRectF pill(8, 6, 8 + iconSize() + 5 + textWidth + 8, height);
        QPainterPath shape;
        shape.addRoundedRect(pill, 6, 6);
        painter.fillPath(shape, (theme.isDark ? Color::grey(1) : Color::grey(0)).withOpacity(0.04 * 0.7).toQColor());
        QPainterPath rim;
        rim.addRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
        painter.setPen(QPen(QBrush(DesignPaint::vertical(pill, theme.rimStroke(0.5))), 1));
        painter.drawPath(rim);
        const QRectF icon(pill.left() + 8, pill.center().y() - iconSize() / 2, iconSize(), iconSize());
        SymbolIcon::paint(painter, icon, QStringLiteral("folder"), iconSize(),
                          theme.foreground.withOpacity(0.35).toQColor());
        painter.setFont(font);
        painter.setPen(theme.foreground.withOpacity(0.55).toQColor());
        painter.drawText(QRectF(icon.right() + 5, pill.top(), textWidth + 1, pill.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
    }
};

} // namespace

TerminalBlockList::TerminalBlockList(AppModel& app, TerminalSession& session, const Uuid& paneID,
                                     TerminalFindModel& findModel, Host host, QWidget* parent)
    : QWidget(parent), m_app(app), m_session(session), m_paneID(paneID), m_findModel(findModel),
      m_host(std::move(host)), m_scroll(new QScrollArea(this)), m_content(new QWidget),
      m_divider(new RestoredDivider(m_content)), m_pill(new WorkingDirectoryPill(this)),
      m_scrollAnimation(new QPropertyAnimation(this)), m_fontSize(app.settings().fontSize) {
    copyText = [](const QString& text) {
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setText(text);
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_pill);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(false);
    m_scroll->setWidget(m_content);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    auto* items = new QVBoxLayout(m_content);
    items->setContentsMargins(0, 4, 0, 4);
    items->setSpacing(0);
    items->setSizeConstraint(QLayout::SetNoConstraint);
    m_divider->hide();
    m_scroll->installEventFilter(this);
    m_content->installEventFilter(this);
    m_scrollAnimation->setTargetObject(m_scroll->verticalScrollBar());
    m_scrollAnimation->setPropertyName("value");
    m_scrollAnimation->setDuration(kScrollAnimationMs);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);

    auto* drops = new FileDropCatcher(this);
    drops->onTargeted = [this](bool targeted) { setDropTargeted(targeted); };
    drops->onFileURLs = [this](const QList<QUrl>& urls) { m_host.onDroppedFiles(urls); };

    // The list follows a block that starts or ends on a turn of its own: the session's turn that
    // saw it has the input bars to swap, and a finished block's view to make costs as much again.
    connect(&m_session, &TerminalSession::blocksChanged, this, [this] { scheduleRebuild(true); });
    // A finished block leaves the running one first and is appended right after; the append
    // scrolls. A command that starts is followed like its output: not while find is open. The
    // running block changing in place (new output, its status) is brought up to date with the
    // output: rebuilding the list for it would lay the block out twice per publication.
    connect(&m_session, &TerminalSession::currentBlockChanged, this, [this] {
        const std::optional<Block>& current = m_session.currentBlock();
        if (current && m_current && m_currentID == current->id)
            scheduleCurrentRefresh();
        else
            scheduleRebuild(false);
    });
    // Streaming output arrives in many small chunks: the running block is brought up to date once
    // per turn of the event loop.
    connect(&m_session, &TerminalSession::outputGenerationChanged, this, &TerminalBlockList::scheduleCurrentRefresh);
    // Blocks settle their height over a few turns after their content changes: while the list
    // follows its end, a range that grows later is followed too. The user moving the list, new
    // output while find is open and a selection drag let go of the end.
    QScrollBar* bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        if (m_followingEnd && !m_selecting)
            scrollToBottom(false);
    });
    connect(bar, &QScrollBar::valueChanged, this, [this] {
        if (!m_movingList && m_scrollAnimation->state() != QAbstractAnimation::Running)
            m_followingEnd = false;
        materializeVisible();
    });
    connect(bar, &QAbstractSlider::actionTriggered, this, [this] { m_positioned = true; });
    connect(&m_session, &TerminalSession::workingDirectoryChanged, this, [this] {
        static_cast<WorkingDirectoryPill*>(m_pill)->path = QString::fromStdString(m_session.displayWorkingDirectory());
        m_pill->update();
    });
    connect(&m_findModel, &TerminalFindModel::matchesChanged, this, &TerminalBlockList::refreshHighlights);
    connect(&m_findModel, &TerminalFindModel::currentIndexChanged, this, &TerminalBlockList::refreshHighlights);
    connect(&m_findModel, &TerminalFindModel::revealTokenChanged, this, &TerminalBlockList::reveal);
    connect(&m_app, &AppModel::themeChanged, this, &TerminalBlockList::refreshAll);
    connect(&m_app, &AppModel::settingsChanged, this, [this] {
        const bool fontChanged = m_app.settings().fontSize != m_fontSize;
        m_fontSize = m_app.settings().fontSize;
        refreshAll();
        if (fontChanged)
            resizePTY(m_viewport);
    });
    static_cast<WorkingDirectoryPill*>(m_pill)->path = QString::fromStdString(m_session.displayWorkingDirectory());
    refreshAll();
    // Shown at its end from the start.
    QTimer::singleShot(0, this, [this] { scrollToBottom(false); });
}

TerminalBlockList::~TerminalBlockList() = default;

BlockView* TerminalBlockList::blockView(const Uuid& id) const {
    const auto it = m_views.find(id);
    return it == m_views.end() ? nullptr : it->second;
}

BlockView::Inputs TerminalBlockList::inputsFor(const Block& block, bool live) {
    BlockView::Inputs inputs;
    inputs.theme = m_app.theme();
    inputs.fontSize = m_fontSize;
    inputs.showDivider = !live && m_app.settings().showBlockDividers;
    inputs.isLive = live;
    inputs.contentGeneration = live ? m_session.outputGeneration() : 0;
    // Read back from a saved session: faded by the block's own painting, since an opacity effect
    // would render each block offscreen again on every repaint.
    inputs.opacity = block.isRestored ? kRestoredOpacity : 1;
    if (m_host.isFindOpen())
        inputs.findHighlights = m_findModel.highlights(block.id);
    inputs.onOutputInteraction = [this] { m_host.onOutputInteraction(); };
    inputs.onSelectionTrackingChanged = [this](bool selecting) {
        m_selecting = selecting;
        if (selecting)
            m_followingEnd = false;
    };
    const Uuid id = block.id;
    if (!live)
        inputs.finishedBlock = [this, id]() -> const Block* {
            const std::vector<Block>& blocks = m_session.blocks();
            const auto it = std::find_if(blocks.rbegin(), blocks.rend(), [&](const Block& b) { return b.id == id; });
            return it == blocks.rend() ? nullptr : &*it;
        };
    inputs.onAction = [this, id, live](BlockView::BlockAction action) {
        if (live) {
            if (const std::optional<Block>& current = m_session.currentBlock())
                handle(action, *current);
            return;
        }
        const std::vector<Block>& blocks = m_session.blocks();
        const auto it = std::find_if(blocks.begin(), blocks.end(), [&](const Block& b) { return b.id == id; });
        if (it != blocks.end())
            handle(action, *it);
    };
    return inputs;
}

void TerminalBlockList::applyBlock(BlockView* view, const Block& block, bool live) {
    if (view == m_current)
        m_currentMeasured = false;
    const BlockView::Inputs inputs = inputsFor(block, live);
    if (!live)
        m_appliedHighlights[block.id] = inputs.findHighlights;
    view->apply(block, inputs);
}

BlockView* TerminalBlockList::newBlockView() {
    auto* view = new BlockView(m_content);
    // At the list's width from the start: laid out first at a widget's default width, a long
    // output would have every line wrapped and measured there.
    view->resize(m_content->width(), view->height());
    return view;
}

BlockView* TerminalBlockList::makeView(const Block& block) {
    BlockView* view = newBlockView();
    applyBlock(view, block, false);
    return view;
}

int TerminalBlockList::estimatedHeight(const Block& block) {
    // Measured once per font size and width on two sample blocks: the height of the prompt line
    // and of one output line. Wrapped lines make the real block taller; it is measured exactly
    // once it comes near the viewport.
    const int width = std::max(1, m_scroll->viewport()->width());
    if (!m_estimate || m_estimate->fontSize != m_fontSize || m_estimate->width != width) {
        Block sample;
        sample.command = "sample";
        sample.status = BlockStatus::finished(0);
        sample.outputLines.push_back(StyledLine{StyledRun{"sample", TextStyle{}}});
        // The samples are not the session's: their lines are copied.
        BlockView::Inputs inputs = inputsFor(sample, false);
        inputs.finishedBlock = {};
        BlockView one;
        one.apply(sample, inputs);
        sample.outputLines.push_back(StyledLine{StyledRun{"sample", TextStyle{}}});
        BlockView two;
        two.apply(sample, inputs);
        const int h1 = one.heightForWidth(width), h2 = two.heightForWidth(width);
        m_estimate = Estimate{m_fontSize, width, h1 - (h2 - h1), h2 - h1};
    }
    return m_estimate->header + int(block.outputLines.size()) * m_estimate->line;
}

void TerminalBlockList::rebuild() {
    auto* items = static_cast<QVBoxLayout*>(m_content->layout());
    while (items->count() > 0)
        delete items->takeAt(0);
    const std::vector<Block>& blocks = m_session.blocks();
    std::map<Uuid, BlockView*> kept;
    std::map<Uuid, QWidget*> keptPlaceholders;
    const std::size_t restored = std::size_t(std::max<std::int64_t>(0, m_session.restoredBlockCount()));
    m_divider->hide();
    for (std::size_t offset = 0; offset < blocks.size(); ++offset) {
        const Block& block = blocks[offset];
        QWidget* item = blockView(block.id);
        if (item) {
            kept[block.id] = static_cast<BlockView*>(item);
        } else if (const auto placeholder = m_placeholders.find(block.id); placeholder != m_placeholders.end()) {
            item = keptPlaceholders[block.id] = placeholder->second;
        } else if (offset + kMaterializedTail >= blocks.size()) {
            // The list opens at its end: the last blocks are made at once.
            item = kept[block.id] = makeView(block);
        } else {
            // Far from the end: an empty stand-in of about the block's height until it comes
            // near the viewport, so thousands of restored blocks cost a widget each, not a text.
            auto* placeholder = new QWidget(m_content);
            placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
            placeholder->setFixedHeight(estimatedHeight(block));
            item = keptPlaceholders[block.id] = placeholder;
        }
        items->addWidget(item);
        item->show();
        if (restored > 0 && restored == offset + 1) {
            static_cast<RestoredDivider*>(m_divider)->theme = m_app.theme();
            items->addWidget(m_divider);
            m_divider->show();
        }
    }
    for (auto& [id, view] : m_views)
        if (!kept.contains(id)) {
            m_appliedHighlights.erase(id);
            delete view;
        }
    for (auto& [id, placeholder] : m_placeholders)
        if (!keptPlaceholders.contains(id))
            delete placeholder;
    m_views = std::move(kept);
    m_placeholders = std::move(keptPlaceholders);
    if (const std::optional<Block>& current = m_session.currentBlock()) {
        if (!m_current)
            m_current = newBlockView();
        m_currentID = current->id;
        applyBlock(m_current, *current, true);
        items->addWidget(m_current);
        m_current->show();
    } else if (m_current) {
        // Its layouts go on a later turn: the finished block's own view is made in this one.
        m_current->hide();
        m_current->deleteLater();
        m_current = nullptr;
    }
    items->addStretch(1);
    layoutContent();
}

BlockView* TerminalBlockList::materialize(const Uuid& id) {
    if (BlockView* view = blockView(id))
        return view;
    const auto placeholder = m_placeholders.find(id);
    if (placeholder == m_placeholders.end())
        return nullptr;
    const std::vector<Block>& blocks = m_session.blocks();
    const auto block = std::find_if(blocks.begin(), blocks.end(), [&](const Block& b) { return b.id == id; });
    if (block == blocks.end())
        return nullptr;
    BlockView* view = makeView(*block);
    delete m_content->layout()->replaceWidget(placeholder->second, view);
    delete placeholder->second;
    m_placeholders.erase(placeholder);
    m_views[id] = view;
    view->show();
    return view;
}

void TerminalBlockList::materializeVisible() {
    // Nothing is made before the list has been put at its end: it opens there, not at the top.
    if (m_materializing || !m_positioned || m_placeholders.empty() || m_scroll->viewport()->height() <= 0)
        return;
    m_materializing = true;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const int viewport = m_scroll->viewport()->height();
    const int top = bar->value();
    // A viewport's height on either side is made ready before it is scrolled into.
    const int from = top - viewport, to = top + 2 * viewport;
    std::vector<Uuid> near;
    for (const auto& [id, placeholder] : m_placeholders) {
        const QRect area = placeholder->geometry();
        if (area.bottom() >= from && area.top() <= to)
            near.push_back(id);
    }
    if (near.empty()) {
        m_materializing = false;
        return;
    }
    // Blocks made above the viewport change its content's offset: the shown content stays put.
    std::vector<std::pair<BlockView*, int>> above;
    for (const Uuid& id : near) {
        const QRect area = m_placeholders.at(id)->geometry();
        BlockView* view = materialize(id);
        if (view && area.bottom() < top)
            above.emplace_back(view, area.height());
    }
    layoutContent();
    int shift = 0;
    for (const auto& [view, estimated] : above)
        shift += view->height() - estimated;
    if (shift != 0) {
        m_movingList = true;
        bar->setValue(bar->value() + shift);
        m_movingList = false;
    }
    m_materializing = false;
}

void TerminalBlockList::scheduleRebuild(bool appended) {
    m_appendPending = m_appendPending || appended;
    if (std::exchange(m_rebuildPending, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        rebuild();
        if (std::exchange(m_appendPending, false))
            scrollToBottom(true);
        else if (m_session.currentBlock() && !m_host.isFindOpen() && !m_selecting)
            scrollToBottom(false);
    });
}

void TerminalBlockList::scheduleCurrentRefresh() {
    if (m_outputPending)
        return;
    m_outputPending = true;
    QTimer::singleShot(0, this, [this] {
        m_outputPending = false;
        if (m_host.isFindOpen() || m_selecting)
            m_followingEnd = false;
        refreshCurrent();
        if (!m_host.isFindOpen() && !m_selecting)
            scrollToBottom(false);
    });
    // Shaping the lines that come into view costs about as much as drawing them: done on a turn
    // of its own between the refresh and the repaint, which then only draws. Asked for with the
    // refresh, before anything the publication changes asks for the repaint.
    QTimer::singleShot(0, this, [this] {
        if (m_current)
            m_current->outputText()->prepareVisibleLines();
    });
}

void TerminalBlockList::refreshCurrent() {
    const std::optional<Block>& current = m_session.currentBlock();
    if (!current || !m_current)
        return;
    applyBlock(m_current, *current, true);
    layoutContent();
}

void TerminalBlockList::refreshHighlights() {
    for (const Block& block : m_session.blocks()) {
        BlockView* view = blockView(block.id);
        const std::optional<BlockFindHighlights> wanted =
            m_host.isFindOpen() ? m_findModel.highlights(block.id) : std::nullopt;
        if (view && m_appliedHighlights[block.id] != wanted)
            applyBlock(view, block, false);
    }
    refreshCurrent();
    layoutContent();
}

void TerminalBlockList::refreshAll() {
    static_cast<RestoredDivider*>(m_divider)->theme = m_app.theme();
    auto* pill = static_cast<WorkingDirectoryPill*>(m_pill);
    pill->theme = m_app.theme();
    pill->fontSize = m_fontSize;
    pill->updateGeometry();
    pill->update();
    for (const Block& block : m_session.blocks()) {
        if (BlockView* view = blockView(block.id))
            applyBlock(view, block, false);
        else if (const auto placeholder = m_placeholders.find(block.id); placeholder != m_placeholders.end())
            placeholder->second->setFixedHeight(estimatedHeight(block));
    }
    rebuild();
}

void TerminalBlockList::layoutContent() {
    QLayout* items = m_content->layout();
    // Layouts keep the heights they measured for a width: the running block's grow with its
    // output, so they are measured afresh once it has changed.
    if (m_current && !std::exchange(m_currentMeasured, true)) {
        for (QLayout* inner : m_current->findChildren<QLayout*>())
            inner->invalidate();
        items->invalidate();
    }
    const int width = m_scroll->viewport()->width();
    items->activate();
    const int height = items->hasHeightForWidth() ? items->totalHeightForWidth(width) : items->totalSizeHint().height();
    m_content->resize(width, std::max(height, m_scroll->viewport()->height()));
    // A hidden widget defers its resize: the items are placed now, so that what lies near the
    // viewport is known before the list is first shown.
    items->setGeometry(QRect(QPoint(), m_content->size()));
    materializeVisible();
}

void TerminalBlockList::scrollIntoView(QWidget* item, Anchor anchor, bool animated) {
    if (!item)
        return;
    layoutContent();
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const int viewport = m_scroll->viewport()->height();
    const QRect area = item->geometry();
    int target = area.top();
    if (anchor == Anchor::center)
        target = area.center().y() - viewport / 2;
    else if (anchor == Anchor::bottom)
        target = area.bottom() + 1 - viewport;
    target = std::clamp(target, bar->minimum(), bar->maximum());
    // Output that streams in while a new block glides into view moves the glide's end instead of
    // cutting it short.
    if (!animated && m_scrollAnimation->state() == QAbstractAnimation::Running) {
        m_scrollAnimation->setEndValue(target);
        return;
    }
    m_scrollAnimation->stop();
    if (!animated) {
        m_movingList = true;
        bar->setValue(target);
        m_movingList = false;
        return;
    }
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(target);
    m_scrollAnimation->start();
}

void TerminalBlockList::scrollToBottom(bool animated) {
    if (m_selecting)
        return;
    m_followingEnd = true;
    m_positioned = true;
    if (m_current) {
        scrollIntoView(m_current, Anchor::bottom, animated);
        return;
    }
    const std::vector<Block>& blocks = m_session.blocks();
    if (!blocks.empty())
        scrollIntoView(blockView(blocks.back().id), Anchor::bottom, animated);
}

void TerminalBlockList::reveal() {
    const std::optional<TerminalFindModel::RevealTarget>& target = m_findModel.revealTarget();
    if (!target)
        return;
    // A match brought into view holds the list where it is.
    m_followingEnd = false;
    if (const auto* block = std::get_if<TerminalFindModel::RevealBlock>(&*target))
        scrollIntoView(materialize(block->blockID), Anchor::center, true);
    else if (std::holds_alternative<TerminalFindModel::RevealLiveBlock>(*target))
        scrollIntoView(m_current, Anchor::center, true);
}

void TerminalBlockList::resizePTY(QSizeF viewport) {
    const std::optional<std::pair<int, int>> size =
        TerminalPaneLayout::gridSize(viewport, TerminalCellMetrics::cellSize(m_fontSize));
    if (size)
        m_session.resize(size->first, size->second);
}

void TerminalBlockList::handle(BlockView::BlockAction action, const Block& block) {
    switch (action) {
    case BlockView::BlockAction::copyCommand:
        copyText(QString::fromStdString(block.command));
        break;
    case BlockView::BlockAction::copyOutput:
        copyText(QString::fromStdString(block.plainOutput()));
        break;
    case BlockView::BlockAction::copyBoth:
        copyText(TerminalPaneLayout::copyBothText(block.command, block.plainOutput()));
        break;
    case BlockView::BlockAction::reinputCommand:
        m_app.setPendingInputInjection(std::pair{m_paneID, block.command});
        break;
    case BlockView::BlockAction::reinputCommandWithSudo:
        m_app.setPendingInputInjection(std::pair{m_paneID, "sudo " + block.command});
        break;
    case BlockView::BlockAction::toggleBookmark:
        m_session.toggleBookmark(block.id);
        break;
    }
}

void TerminalBlockList::setDropTargeted(bool targeted) {
    // Made afresh for each drag: the theme, the agent and the directory may have changed.
    m_dropSignal.setTargeted(targeted, this, rect(), [this] {
        const Theme& theme = m_app.theme();
        const CLIAgentSessionTracker* tracker = m_app.agentTrackers().find(m_paneID);
        const std::optional<CLIAgent> agent = tracker ? tracker->agent() : std::nullopt;
        const std::string directory = m_session.displayWorkingDirectory();
        return DropSignalOverlay::Content{
            theme, agent ? agent->brandColor() : theme.accent, QStringLiteral("arrow.down.doc.fill"),
            QStringLiteral("Drop to paste path"),
            directory.empty() ? std::nullopt : std::optional<QString>(QString::fromStdString(directory)), false, 0};
    });
}

void TerminalBlockList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_dropSignal.setGeometry(rect());
}

bool TerminalBlockList::eventFilter(QObject* watched, QEvent* event) {
    // An item asked for a new layout (a block's height settled): the content is sized again once
    // the request has been handled, and a list following its end follows the new range.
    if (watched == m_content && event->type() == QEvent::LayoutRequest && !m_layoutPending) {
        m_layoutPending = true;
        QTimer::singleShot(0, this, [this] {
            m_layoutPending = false;
            layoutContent();
        });
    }
    if (watched == m_scroll && event->type() == QEvent::Resize) {
        m_viewport = static_cast<QResizeEvent*>(event)->size();
        // The terminal follows on a turn of its own: resizing the grid costs about as much as
        // the layout that moved the viewport (the input bars swap at every command's start and
        // end), and several moves in one turn resize it once.
        if (!std::exchange(m_ptyResizePending, true))
            QTimer::singleShot(0, this, [this] {
                m_ptyResizePending = false;
                resizePTY(m_viewport);
            });
        QTimer::singleShot(0, this, [this] { layoutContent(); });
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvra
