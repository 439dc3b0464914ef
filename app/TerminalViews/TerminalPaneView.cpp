#include "TerminalViews/TerminalPaneView.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "AppModel/AppModel.h"
#include "Agents/CLIAgentSessionTracker.h"
#include "Blocks/AltScreenView.h"
#include "Completion/CompletionEngine.h"
#include "Composer/ComposerSession.h"
#include "Composer/InputComposer.h"
#include "Composer/InputEditorView.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/GlassPanel.h"
#include "DesignSystem/Presence.h"
#include "Skills/SkillStore.h"
#include "Terminal/TerminalFindModel.h"
#include "Terminal/TerminalLinkOpener.h"
#include "Terminal/TerminalFindSessionSource.h"
#include "Terminal/TerminalSession.h"
#include "TerminalViews/TerminalBlockList.h"
#include "TerminalViews/TerminalFindBar.h"
#include "TerminalViews/TerminalInputBars.h"

namespace kelvra {

using TerminalPaneLayout::InputBar;
using TerminalPaneLayout::Mode;

TerminalPaneView::TerminalPaneView(AppModel& app, TerminalSession& session, const Uuid& paneID, bool isPaneFocused,
                                   QWidget* parent)
    : QWidget(parent), m_app(app), m_session(session), m_paneID(paneID), m_paneFocused(isPaneFocused),
      m_findModel(std::make_unique<TerminalFindModel>()),
      m_findSource(std::make_unique<TerminalFindSessionSource>(session)),
      m_composerSession(std::make_unique<TerminalComposerSession>(session)), m_content(new QWidget(this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 6, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_content);
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Links clicked anywhere inside the pane (block output, the grid) open through the model,
    // which applies the link policy for this pane.
    TerminalLinkOpenerKey.write(this, TerminalLinkOpener{[this](const QUrl& url, Qt::KeyboardModifiers modifiers) {
                                    m_app.openTerminalLink(url, m_paneID, modifiers);
                                }});

    connect(&m_session, &TerminalSession::screenModeChanged, this, &TerminalPaneView::sync);
    connect(&m_session, &TerminalSession::currentBlockChanged, this, &TerminalPaneView::sync);
    connect(&m_session, &TerminalSession::aiChatChanged, this, &TerminalPaneView::sync);
    connect(&m_app, &AppModel::agentStateGenerationChanged, this, &TerminalPaneView::sync);
    connect(&m_app, &AppModel::themeChanged, this, [this] {
        followBackgroundOpacity();
        update();
        if (m_grid)
            m_grid->setTheme(m_app.theme());
        for (TerminalKeyBarPanel* bar : {static_cast<TerminalKeyBarPanel*>(m_passthrough),
                                         static_cast<TerminalKeyBarPanel*>(m_aiChat)})
            if (bar)
                bar->setTheme(m_app.theme());
        if (m_findBar)
            m_findBar->setTheme(m_app.theme());
        syncHint();
        syncComposer();
    });
    connect(&m_app, &AppModel::settingsChanged, this, &TerminalPaneView::syncComposer);
    connect(&m_app, &AppModel::pendingInputInjectionChanged, this, &TerminalPaneView::syncInjection);

    // Find: the bar edits the model; searching follows the query, the case option and new
    // output while this pane's find is open.
    connect(m_findModel.get(), &TerminalFindModel::queryChanged, this, [this] {
        if (isFindOpen())
            m_findModel->refreshSoon(*m_findSource, true);
    });
    connect(m_findModel.get(), &TerminalFindModel::caseSensitiveChanged, this, [this] {
        if (!isFindOpen())
            return;
        m_findModel->refresh(*m_findSource);
        m_findModel->revealCurrent(*m_findSource);
    });
    for (auto signal : {&TerminalSession::outputGenerationChanged, &TerminalSession::blocksChanged,
                        &TerminalSession::gridGenerationChanged})
        connect(&m_session, signal, this, [this] {
            if (isFindOpen())
                m_findModel->refreshSoon(*m_findSource, false);
        });
    for (auto signal : {&TerminalFindModel::matchesChanged, &TerminalFindModel::currentIndexChanged})
        connect(m_findModel.get(), signal, this, [this] {
            if (m_grid)
                m_grid->setFindSpans(isFindOpen() ? m_findModel->gridRowSpans(
                                                        m_session.grid().viewportTopAbsoluteRow(), m_session.rows())
                                                  : std::map<std::int64_t, std::vector<RowFindSpan>>{});
        });
    connect(&m_app, &AppModel::terminalFindPaneIDChanged, this, [this] {
        if (!isFindOpen())
            m_findModel->clear();
        syncFind();
    });
    connect(&m_app, &AppModel::terminalFindFocusTokenChanged, this, [this] {
        if (m_findBar)
            m_findBar->setFocusToken(m_app.terminalFindFocusToken());
    });

    followBackgroundOpacity();
    // A tap anywhere in the content gives the keyboard back to the pane.
    qApp->installEventFilter(this);
    sync();
    syncFind();
}

TerminalPaneView::~TerminalPaneView() {
    // The views inside read the find model and the composer session, members that go first.
    delete std::exchange(m_findBar, nullptr);
    delete m_leavingFindBar;
    delete m_content;
}

CLIAgentSessionTracker* TerminalPaneView::tracker() const { return m_app.agentTrackers().find(m_paneID); }

std::optional<CLIAgent> TerminalPaneView::detectedAgent() const {
    const CLIAgentSessionTracker* t = tracker();
    return t ? t->agent() : std::nullopt;
}

TerminalFindBar* TerminalPaneView::leavingFindBar() const {
    return static_cast<TerminalFindBar*>(m_leavingFindBar.data());
}

bool TerminalPaneView::isFindOpen() const { return m_app.terminalFindPaneID() == m_paneID; }

void TerminalPaneView::closeFind() {
    m_app.setTerminalFindPaneID(std::nullopt);
    m_findModel->clear();
    refocus();
}

void TerminalPaneView::setPaneFocused(bool focused) {
    if (focused == m_paneFocused)
        return;
    m_paneFocused = focused;
    if (m_grid)
        m_grid->setPaneFocused(focused);
    if (m_passthrough)
        m_passthrough->setPaneFocused(focused);
    if (m_aiChat)
        m_aiChat->setPaneFocused(focused);
    syncComposer();
}

void TerminalPaneView::refocus() {
    ++m_refocusToken;
    if (m_grid)
        m_grid->setRefocusToken(m_refocusToken);
    if (m_passthrough)
        m_passthrough->setRefocusToken(m_refocusToken);
    if (m_aiChat)
        m_aiChat->setRefocusToken(m_refocusToken);
}

void TerminalPaneView::watchTracker() {
    CLIAgentSessionTracker* t = tracker();
    if (t == m_watchedTracker)
        return;
    if (m_watchedTracker)
        disconnect(m_watchedTracker, nullptr, this, nullptr);
    m_watchedTracker = t;
    if (t)
        connect(t, &CLIAgentSessionTracker::agentChanged, this, &TerminalPaneView::sync);
}

void TerminalPaneView::sync() {
    watchTracker();
    syncMode();
    syncBar();
    syncHint();
    const std::optional<CLIAgent> agent = detectedAgent();
    if (m_grid)
        m_grid->setAgent(agent);
    if (m_passthrough)
        m_passthrough->setAgent(agent);
}

void TerminalPaneView::syncMode() {
    const Mode mode = TerminalPaneLayout::mode(m_session.isNativeTerminal(),
                                               m_session.screenMode() == TerminalSession::ScreenMode::alternate);
    if (m_built && mode == m_mode)
        return;
    m_built = true;
    m_mode = mode;
    auto* layout = static_cast<QVBoxLayout*>(m_content->layout());
    for (QWidget* old : std::initializer_list<QWidget*>{m_grid, m_hint, m_blocks, m_composer, m_passthrough, m_aiChat})
        delete old;
    m_grid = nullptr;
    m_hint = nullptr;
    m_blocks = nullptr;
    m_composer = nullptr;
    m_passthrough = nullptr;
    m_aiChat = nullptr;
    m_bar.reset();
    if (mode == Mode::nativeGrid) {
        AltScreenView::Callbacks callbacks;
        callbacks.onKeystroke = [this](const PromptKeystroke& key) {
            if (CLIAgentSessionTracker* t = tracker())
                t->keystroke(key, true);
        };
        callbacks.onOpenLink = [this](const QUrl& url, Qt::KeyboardModifiers modifiers) {
            m_app.openTerminalLink(url, m_paneID, modifiers);
        };
        callbacks.suggestSkills = [this](const std::string& query) {
            return m_app.skills().suggestions(query, m_session.workingDirectory(), 6);
        };
        callbacks.onAttachSkill = [this](const Skill& skill) {
            return m_app.skillMention(skill, m_session.workingDirectory());
        };
        m_grid = new AltScreenView(m_session, m_app.theme(), m_app.settings().fontSize, callbacks,
                                   Scheduler::eventLoop(), m_content);
        if (isFindOpen())
            m_grid->setFindSpans(
                m_findModel->gridRowSpans(m_session.grid().viewportTopAbsoluteRow(), m_session.rows()));
        m_hint = new QLabel(m_content);
        m_hint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_hint->setContentsMargins(12, 3, 12, 3);
        m_hint->setTextFormat(Qt::PlainText);
        layout->addWidget(m_grid, 1);
        layout->addWidget(m_hint);
        m_grid->show();
        m_grid->setPaneFocused(m_paneFocused);
        m_grid->setRefocusToken(m_refocusToken);
        return;
    }
    TerminalBlockList::Host host;
    host.isFindOpen = [this] { return isFindOpen(); };
    host.onOutputInteraction = [this] { refocus(); };
    host.onDroppedFiles = [this](const QList<QUrl>& urls) {
        m_droppedURLs = urls;
        syncDrops();
    };
    m_blocks = new TerminalBlockList(m_app, m_session, m_paneID, *m_findModel, host, m_content);
    layout->addWidget(m_blocks, 1);
}

void TerminalPaneView::syncBar() {
    if (m_mode != Mode::blocksLayout)
        return;
    const InputBar bar = TerminalPaneLayout::inputBar(m_session.aiChat() != nullptr, detectedAgent().has_value(),
                                                      m_session.currentBlock().has_value());
    if (m_bar == bar)
        return;
    m_bar = bar;
    // Keys typed after a submission, before the shell reported the command's start, went into the
    // composer: they are the program's type-ahead and reach it ahead of the keys typed next.
    const std::string typedAhead = m_composer ? m_composer->composer().textTypedSinceSubmission() : std::string();
    // The bar that has the keyboard hands it to the next one: deleting it leaves no focus widget,
    // and the pane's focus may reach this view only later (a pane just split off), so keys typed in
    // between would go nowhere.
    QWidget* const oldBar = m_composer ? static_cast<QWidget*>(m_composer)
                            : m_passthrough ? static_cast<QWidget*>(m_passthrough)
                                            : static_cast<QWidget*>(m_aiChat);
    QWidget* const keyboard = QApplication::focusWidget();
    const bool barHadKeyboard = oldBar && keyboard && (oldBar == keyboard || oldBar->isAncestorOf(keyboard));
    delete m_composer;
    delete m_passthrough;
    delete m_aiChat;
    m_composer = nullptr;
    m_passthrough = nullptr;
    m_aiChat = nullptr;
    auto* layout = static_cast<QVBoxLayout*>(m_content->layout());
    const double fontSize = m_app.settings().fontSize;
    switch (bar) {
    case InputBar::aiChat:
        m_aiChat = new AIChatInputBar(m_session, m_app.theme(), fontSize, m_content);
        layout->addWidget(m_aiChat);
        m_aiChat->show();
        m_aiChat->setRefocusToken(m_refocusToken);
        m_aiChat->setPaneFocused(m_paneFocused);
        if (barHadKeyboard)
            m_aiChat->keyCapture()->claimFirstResponder();
        break;
    case InputBar::passthrough: {
        CommandPassthroughBar::Callbacks callbacks;
        callbacks.onKeystroke = [this](const PromptKeystroke& key) {
            if (CLIAgentSessionTracker* t = tracker())
                t->keystroke(key, true);
        };
        callbacks.suggestSkills = [this](const std::string& query) {
            return m_app.skills().suggestions(query, m_session.workingDirectory(), 6);
        };
        callbacks.onAttachSkill = [this](const Skill& skill) {
            return m_app.skillMention(skill, m_session.workingDirectory());
        };
        QPointer<AppModel> app(&m_app);
        QPointer<TerminalSession> session(&m_session);
        callbacks.resolveInjection = [this, app, session](const std::string& text) {
            if (!app || !session || !tracker())
                return text;
            return TerminalPaneLayout::resolveInjection(text, detectedAgent(), &app->slashCommands(),
                                                        session->workingDirectory());
        };
        m_passthrough = new CommandPassthroughBar(m_session, m_app.theme(), fontSize, callbacks, m_content);
        m_passthrough->setAgent(detectedAgent());
        layout->addWidget(m_passthrough);
        // Shown before it claims the keyboard: a hidden capture cannot take it.
        m_passthrough->show();
        m_passthrough->setRefocusToken(m_refocusToken);
        m_passthrough->setPaneFocused(m_paneFocused);
        if (barHadKeyboard)
            m_passthrough->keyCapture()->claimFirstResponder();
        if (!typedAhead.empty())
            m_passthrough->type(typedAhead);
        break;
    }
    case InputBar::composer:
        m_composer = new InputEditorView(*m_composerSession, m_app.history(), m_app.slashCommands(), m_app.skills(),
                                         CompletionEngine::shared(), m_content);
        layout->addWidget(m_composer);
        m_composer->show();
        break;
    }
    // What was queued while no bar could take it is taken now, once.
    syncInjection();
    syncDrops();
}

void TerminalPaneView::syncHint() {
    if (!m_hint)
        return;
    const std::optional<TerminalPaneLayout::Hint> hint =
        TerminalPaneLayout::gridHint(detectedAgent().has_value(), m_session.aiChat() != nullptr);
    m_hint->setVisible(hint.has_value());
    if (!hint)
        return;
    const Theme& theme = m_app.theme();
    m_hint->setText(hint->text);
    m_hint->setFont(DesignPaint::font(std::max(m_app.settings().fontSize - 3, 9.0), QFont::Normal, true));
    QPalette palette = m_hint->palette();
    palette.setColor(QPalette::WindowText, (hint->accent ? theme.accent.withOpacity(0.85)
                                                         : theme.foreground.withOpacity(0.35 * 0.8))
                                               .toQColor());
    m_hint->setPalette(palette);
}

std::optional<std::string> TerminalPaneView::pendingInjection() const {
    const auto& pending = m_app.pendingInputInjection();
    if (pending && pending->first == m_paneID)
        return pending->second;
    return std::nullopt;
}

void TerminalPaneView::clearPendingInjection() {
    const auto& pending = m_app.pendingInputInjection();
    if (pending && pending->first == m_paneID)
        m_app.setPendingInputInjection(std::nullopt);
}

void TerminalPaneView::syncInjection() {
    if (m_passthrough) {
        if (const std::optional<std::string> text = pendingInjection()) {
            clearPendingInjection();
            m_passthrough->takeInjectedText(*text);
        }
        return;
    }
    syncComposer();
}

void TerminalPaneView::syncDrops() {
    if (m_passthrough && m_droppedURLs) {
        const QList<QUrl> urls = *std::exchange(m_droppedURLs, std::nullopt);
        m_passthrough->insertDroppedPaths(urls);
        return;
    }
    syncComposer();
}

void TerminalPaneView::syncComposer() {
    if (!m_composer)
        return;
    InputEditorView::Inputs inputs;
    inputs.theme = m_app.theme();
    inputs.fontSize = m_app.settings().fontSize;
    inputs.isPaneFocused = m_paneFocused;
    inputs.isFindOpen = isFindOpen();
    if (const std::optional<std::string> text = pendingInjection())
        inputs.injectedText = QString::fromStdString(*text);
    inputs.clearInjectedText = [this] { clearPendingInjection(); };
    inputs.forwardedDropURLs = m_droppedURLs;
    inputs.clearForwardedDrops = [this] { m_droppedURLs.reset(); };
    inputs.onTypedInput = [this] {
        if (CLIAgentSessionTracker* t = tracker())
            t->userInput(true);
    };
    QPointer<AppModel> app(&m_app);
    QPointer<TerminalSession> session(&m_session);
    inputs.onAttachSkill = [app, session](const Skill& skill) -> std::optional<std::string> {
        if (!app || !session)
            return std::nullopt;
        return app->skillMention(skill, session->workingDirectory());
    };
    m_composer->apply(inputs);
}

void TerminalPaneView::syncFind() {
    const bool open = isFindOpen();
    if (open && !m_findBar) {
        TerminalFindBar::Callbacks callbacks;
        callbacks.onNext = [this] { m_findModel->advance(1, *m_findSource); };
        callbacks.onPrevious = [this] { m_findModel->advance(-1, *m_findSource); };
        callbacks.onClose = [this] { closeFind(); };
        m_findBar = new TerminalFindBar(*m_findModel, m_app.theme(), callbacks, this);
        m_findBar->hide();
        m_findBar->setFocusToken(m_app.terminalFindFocusToken());
        placeFindBar();
        // Fades in growing from 0.94 about its centre; leaves fading and shrinking to 0.97.
        auto* presence = new Presence(m_findBar, 0.94);
        presence->setShown(true, DS::structural());
        m_findBar->show();
        m_findBar->raise();
    } else if (!open && m_findBar) {
        delete m_leavingFindBar;
        m_leavingFindBar = std::exchange(m_findBar, nullptr);
        QWidget* leaving = m_leavingFindBar;
        // It no longer answers: the pane acts as closed at once while the picture fades.
        if (QWidget* focused = QApplication::focusWidget(); focused && leaving->isAncestorOf(focused))
            focused->clearFocus();
        // It leaves toward 0.97, not the scale it came in from: a presence of its own for that.
        delete Presence::of(leaving);
        auto* presence = new Presence(leaving, 0.97);
        presence->setShown(false, DS::structural());
        if (!presence->isMoving())
            delete m_leavingFindBar;
    }
    syncComposer();
}

void TerminalPaneView::placeFindBar() {
    if (!m_findBar)
        return;
    const QSize size = m_findBar->sizeHint();
    const QMargins shadow = GlassPanel::shadowMargins();
    m_findBar->setGeometry(width() - 12 - size.width() + shadow.right(), 8 - shadow.top(), size.width(),
                           size.height());
}

void TerminalPaneView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFindBar();
}

// An opaque background hides everything behind the pane: streaming output then repaints the pane
// alone, not the window's backdrop, card and rim under every changed line first.
void TerminalPaneView::followBackgroundOpacity() {
    setAttribute(Qt::WA_OpaquePaintEvent, m_app.theme().background.toQColor().alpha() == 255);
}

void TerminalPaneView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_app.theme().background.toQColor());
}

bool TerminalPaneView::eventFilter(QObject* watched, QEvent* event) {
    // A leaving find bar is hidden once it has faded out.
    if (event->type() == QEvent::Hide && watched == m_leavingFindBar.data()) {
        m_leavingFindBar->deleteLater();
        return false;
    }
    // Seen once per click, where the window receives it, before any widget consumes it.
    if (event->type() == QEvent::MouseButtonRelease && watched->isWindowType() && isVisible()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        QWidget* target = QApplication::widgetAt(mouse->globalPosition().toPoint());
        if (target && (target == m_content || m_content->isAncestorOf(target)))
            QMetaObject::invokeMethod(this, [this] { refocus(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvra
