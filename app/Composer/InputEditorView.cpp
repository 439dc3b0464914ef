#include "Composer/InputEditorView.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Blocks/ComposerMenuView.h"
#include "Blocks/FileDropCatcher.h"
#include "Composer/ComposerSession.h"
#include "Composer/ComposerTextEdit.h"
#include "Composer/InputComposer.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/DropSignalOverlay.h"
#include "DesignSystem/ShadowCache.h"
#include "DesignSystem/SpringValue.h"
#include "DesignSystem/SymbolIcon.h"
#include "PaneViews/PaneClickFocusActivator.h"

namespace kelvra {

namespace {

constexpr double kCardInset = 8;
constexpr double kCardRadius = 12;

// A small part of the card drawn by its owner: the prompt glyph, the branch label, the popup's
// separator line.
class PaintedPart final : public QWidget {
public:
    using Painter = std::function<void(QPainter&, const QRectF&)>;
    PaintedPart(Painter paint, QWidget* parent) : QWidget(parent), m_paint(std::move(paint)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setHint(QSize hint) {
        if (hint == m_hint)
            return;
        m_hint = hint;
        setFixedSize(hint);
    }
    QSize sizeHint() const override { return m_hint; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter, QRectF(rect()));
    }

private:
    Painter m_paint;
    QSize m_hint;
};

QString glyphText() { return QStringLiteral("\u276F"); }

} // namespace

InputEditorView::InputEditorView(ComposerSession& session, CommandHistory& history, SlashCommandStore& slashCommands,
                                 SkillStore& skills, CompletionEngine& completion, QWidget* parent,
                                 std::shared_ptr<Scheduler> scheduler)
    : QWidget(parent),
      m_scheduler(std::move(scheduler)),
      m_composer(new InputComposer(session, history, slashCommands, skills, completion, this)),
      m_focus(new SpringValue(DS::hover(), 0, this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_composer->onTypedInput = [this] { m_inputs.onTypedInput(); };
    m_composer->onAttachSkill = [this](const Skill& skill) { return m_inputs.onAttachSkill(skill); };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(int(kCardInset), int(kCardInset), int(kCardInset), int(kCardInset));
    column->setSpacing(0);

    m_popup = new QWidget(this);
    auto* popupColumn = new QVBoxLayout(m_popup);
    popupColumn->setContentsMargins(0, 0, 0, 0);
    popupColumn->setSpacing(0);
    m_menuView = new ComposerMenuView(m_popup);
    m_menuView->onPick = [this](std::size_t row) { m_composer->pickPopupRow(row); };
    auto* separator = new PaintedPart(
        [this](QPainter& painter, const QRectF& bounds) {
            QColor line = DesignPaint::neutral(m_inputs.theme, 0.12);
            line.setAlphaF(line.alphaF() * 0.7);
            painter.fillRect(bounds, line);
        },
        m_popup);
    separator->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    separator->setFixedHeight(1);
    m_separator = separator;
    popupColumn->addWidget(m_menuView);
    popupColumn->addWidget(m_separator);
    m_popup->hide();
    column->addWidget(m_popup);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    row->setAlignment(Qt::AlignTop);
    m_glyph = new PaintedPart(
        [this](QPainter& painter, const QRectF& bounds) {
            const QColor idle = DesignPaint::withOpacity(m_inputs.theme.foreground, 0.35);
            painter.setPen(DesignPaint::lerp(idle, m_inputs.theme.accent.toQColor(), m_focus->value()));
            painter.setFont(DesignPaint::font(m_inputs.fontSize, QFont::Bold, true));
            painter.drawText(bounds.adjusted(0, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, glyphText());
        },
        this);
    m_editor = new ComposerTextEdit(*m_composer, this);
    activatesPaneOnClickFocus(m_editor);
    m_editor->installEventFilter(this);
    m_branch = new PaintedPart(
        [this](QPainter& painter, const QRectF& bounds) {
            const auto branch = m_composer->session().gitBranch();
            if (!branch)
                return;
            const double size = std::max(m_inputs.fontSize - 3, 9.0);
            const QFont font = DesignPaint::font(size, QFont::Normal);
            const QColor colour = DesignPaint::withOpacity(m_inputs.theme.foreground, 0.35);
            const double lineHeight = QFontMetricsF(font).height();
            SymbolIcon::paint(painter, QRectF(0, 2, size, lineHeight), QStringLiteral("arrow.triangle.branch"), size,
                              colour);
            painter.setFont(font);
            painter.setPen(colour);
            painter.drawText(QRectF(size + 3, 2, bounds.width() - size - 3, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             QString::fromStdString(*branch));
        },
        this);
    row->addWidget(m_glyph, 0, Qt::AlignTop);
    row->addWidget(m_editor, 1, Qt::AlignTop);
    row->addWidget(m_branch, 0, Qt::AlignTop);
    column->addLayout(row);

    auto* catcher = new FileDropCatcher(this);
    catcher->onTargeted = [this](bool targeted) { setDropTargeted(targeted); };
    catcher->onFileURLs = [this](const QList<QUrl>& urls) {
        std::vector<std::string> paths;
        for (const QUrl& url : urls)
            paths.push_back(url.adjusted(QUrl::NormalizePathSegments).toLocalFile().toStdString());
        m_composer->insertDroppedPaths(paths);
    };

    connect(m_composer, &InputComposer::textChanged, this, &InputEditorView::syncEditorText);
    connect(m_composer, &InputComposer::stateChanged, this, &InputEditorView::syncPopup);
    connect(m_composer, &InputComposer::focusRequested, m_editor, [this] { m_editor->setFocus(Qt::OtherFocusReason); });
    connect(m_composer, &InputComposer::caretToEndRequested, m_editor, [this] { m_editor->moveCursor(QTextCursor::End); });
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_syncingText)
            m_composer->setText(m_editor->toPlainText().toStdString());
    });
    connect(&session, &ComposerSession::gitBranchChanged, this, &InputEditorView::syncBranch);
    connect(m_focus, &SpringValue::changed, this, [this] {
        update();
        m_glyph->update();
    });
    apply(m_inputs);
}

InputEditorView::~InputEditorView() {
    for (const auto handle : m_focusHandles)
        m_scheduler->cancel(handle);
}

void InputEditorView::apply(const Inputs& inputs) {
    const bool restyle = inputs.theme != m_inputs.theme || inputs.fontSize != m_inputs.fontSize || !m_focusKey;
    m_inputs = inputs;
    if (restyle) {
        m_editor->setAppearance(m_inputs.theme, m_inputs.fontSize);
        const QFontMetricsF glyphMetrics(DesignPaint::font(m_inputs.fontSize, QFont::Bold, true));
        static_cast<PaintedPart*>(m_glyph)->setHint(
            QSize(int(std::ceil(glyphMetrics.horizontalAdvance(glyphText()))), int(std::ceil(glyphMetrics.height())) + 1));
        delete m_dropOverlay;
        m_dropOverlay = nullptr;
        syncBranch();
        syncPopup();
        update();
    }
    const bool focusKey = m_inputs.isPaneFocused && !m_inputs.isFindOpen;
    if (m_focusKey != focusKey) {
        m_focusKey = focusKey;
        restartFocusTask();
    }
    if (!m_takingInjections)
        takeInjections();
}

void InputEditorView::takeInjections() {
    m_takingInjections = true;
    while (m_inputs.injectedText || m_inputs.forwardedDropURLs) {
        if (m_inputs.injectedText) {
            const QString text = *std::exchange(m_inputs.injectedText, std::nullopt);
            m_inputs.clearInjectedText();
            m_composer->setText(text.toStdString());
            m_editor->setFocus(Qt::OtherFocusReason);
        }
        if (m_inputs.forwardedDropURLs) {
            const QList<QUrl> urls = *std::exchange(m_inputs.forwardedDropURLs, std::nullopt);
            m_inputs.clearForwardedDrops();
            std::vector<std::string> paths;
            for (const QUrl& url : urls)
                paths.push_back(url.adjusted(QUrl::NormalizePathSegments).toLocalFile().toStdString());
            m_composer->insertDroppedPaths(paths);
        }
    }
    m_takingInjections = false;
}

void InputEditorView::restartFocusTask() {
    ++m_focusGeneration;
    for (const auto handle : m_focusHandles)
        m_scheduler->cancel(handle);
    m_focusHandles.clear();
    if (!m_focusKey.value_or(false))
        return;
    // The editor may not be able to take focus yet (its window is still being built): a second
    // try on the next turn and a third a moment later.
    const std::uint64_t generation = m_focusGeneration;
    attemptFocus(generation);
    QPointer<InputEditorView> self(this);
    m_focusHandles.push_back(m_scheduler->schedule(std::chrono::milliseconds(0), [self, generation] {
        if (self)
            self->attemptFocus(generation);
    }));
    m_focusHandles.push_back(m_scheduler->schedule(kLateFocusDelay, [self, generation] {
        if (self)
            self->attemptFocus(generation);
    }));
}

void InputEditorView::attemptFocus(std::uint64_t generation) {
    if (generation == m_focusGeneration)
        m_editor->setFocus(Qt::OtherFocusReason);
}

void InputEditorView::syncEditorText() {
    const QString text = QString::fromStdString(m_composer->text());
    if (m_editor->toPlainText() == text)
        return;
    m_syncingText = true;
    // One edit over the whole text: the editor's undo can take it back.
    QTextCursor cursor(m_editor->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    m_editor->setTextCursor(cursor);
    m_syncingText = false;
}

void InputEditorView::syncPopup() {
    if (const auto menu = m_composer->popupMenu()) {
        m_menuView->apply(*menu, m_inputs.theme, m_inputs.fontSize);
        m_separator->update();
        m_popup->show();
    } else {
        m_popup->hide();
    }
    m_editor->viewport()->update();
}

void InputEditorView::syncBranch() {
    auto* label = static_cast<PaintedPart*>(m_branch);
    const auto branch = m_composer->session().gitBranch();
    if (!branch) {
        label->hide();
        return;
    }
    const double size = std::max(m_inputs.fontSize - 3, 9.0);
    const QFontMetricsF metrics(DesignPaint::font(size, QFont::Normal));
    label->setHint(QSize(int(std::ceil(size + 3 + metrics.horizontalAdvance(QString::fromStdString(*branch)))) + 1,
                         int(std::ceil(metrics.height())) + 2));
    label->show();
    label->update();
}

void InputEditorView::setDropTargeted(bool targeted) {
    if (targeted == m_dropTargeted)
        return;
    m_dropTargeted = targeted;
    if (!m_dropOverlay) {
        m_dropOverlay = new DropSignalOverlay(
            {m_inputs.theme, m_inputs.theme.accent, QStringLiteral("arrow.down.doc.fill"),
             QStringLiteral("Drop to paste path"), std::nullopt, true, kCardRadius},
            this);
        m_dropOverlay->setGeometry(rect().adjusted(int(kCardInset), int(kCardInset), -int(kCardInset), -int(kCardInset)));
    }
    if (targeted) {
        m_dropOverlay->raise();
        m_dropOverlay->fadeIn();
    } else {
        m_dropOverlay->fadeOut();
    }
}

void InputEditorView::finishAnimations() {
    m_focus->snapTo(m_focus->target());
    update();
}

bool InputEditorView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_focus->setTarget(event->type() == QEvent::FocusIn ? 1 : 0);
    return QWidget::eventFilter(watched, event);
}

void InputEditorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_dropOverlay)
        m_dropOverlay->setGeometry(rect().adjusted(int(kCardInset), int(kCardInset), -int(kCardInset), -int(kCardInset)));
}

void InputEditorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = m_inputs.theme;
    const double focus = std::clamp(m_focus->value(), 0.0, 1.0);
    const QRectF card = QRectF(rect()).adjusted(kCardInset, kCardInset, -kCardInset, -kCardInset);

    if (focus > 0.001)
        ShadowCache::instance().drawRoundedRect(
            painter, card, kCardRadius, {DesignPaint::withOpacity(theme.accent, 0.16 * focus), 10, QPointF(0, 2)});

    const Color fill = theme.background.mixed(theme.isDark ? Color::grey(1) : Color::grey(0), theme.isDark ? 0.07 : 0.03);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DesignPaint::withOpacity(fill, 0.55));
    painter.drawRoundedRect(card, kCardRadius, kCardRadius);

    if (focus < 0.999) {
        painter.setOpacity(1 - focus);
        DesignPaint::strokeInside(painter, card, kCardRadius, 1, DesignPaint::vertical(card, theme.rimStroke(0.7)));
    }
    if (focus > 0.001) {
        QLinearGradient rim(card.topLeft(), card.bottomRight());
        rim.setColorAt(0, DesignPaint::withOpacity(theme.accent, 0.6));
        rim.setColorAt(1, DesignPaint::withOpacity(theme.accent, 0.2));
        painter.setOpacity(focus);
        DesignPaint::strokeInside(painter, card, kCardRadius, 1, rim);
    }
}

} // namespace kelvra

#include "moc_InputEditorView.cpp"
