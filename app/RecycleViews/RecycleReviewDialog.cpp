#include "RecycleViews/RecycleReviewDialog.h"

#include "AppModel/AppModel.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/GhostButtonStyle.h"
#include "DesignSystem/IconButtonStyle.h"
#include "DesignSystem/KeyCap.h"
#include "DesignSystem/PrimaryButtonStyle.h"
#include "DesignSystem/SectionLabel.h"
#include "DesignSystem/Spring.h"
#include "DesignSystem/SpringValue.h"
#include "DesignSystem/SymbolIcon.h"
#include "Memory/MemoryModel.h"
#include "Recycle/RecycleBriefingStats.h"
#include "RecycleViews/BriefingMarkdownView.h"
#include "Terminal/TerminalSession.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvra {

namespace {

constexpr const char* kBriefingCopied = "Briefing copied";

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColor(label, color);
    return label;
}

QColor blend(const QColor& from, const QColor& to, double t) {
    const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(float(lerp(from.redF(), to.redF())), float(lerp(from.greenF(), to.greenF())),
                            float(lerp(from.blueF(), to.blueF())), float(lerp(from.alphaF(), to.alphaF())));
}

// The header's badge: the recycle symbol in an accent-tinted rounded square.
class Badge final : public QWidget {
public:
    Badge(const Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme) { setFixedSize(32, 32); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(0.5, 0.5, 31, 31);
        painter.setBrush(DesignPaint::withOpacity(m_theme.accent, 0.12));
        painter.setPen(QPen(DesignPaint::withOpacity(m_theme.accent, 0.35), 1));
        painter.drawRoundedRect(frame, 8, 8);
        SymbolIcon::paint(painter, frame, QStringLiteral("arrow.3.trianglepath"), 14, m_theme.accent.toQColor());
    }

private:
    Theme m_theme;
};

// One segment of the mode picker: a symbol and a label on a 24-point capsule. The accent fill
// behind the selected segment belongs to the track, which slides it; the ink follows it, from
// foreground at 55 % to the background colour.
class ModeSegment final : public QAbstractButton {
public:
    ModeSegment(const QString& text, QString symbol, const Theme& theme, QWidget* parent)
        : QAbstractButton(parent), m_symbol(std::move(symbol)), m_theme(theme) {
        setText(text);
        setCheckable(true);
        setAutoExclusive(true);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Edit shows the exact text that will be pasted; Preview renders it as markdown"));
    }
    QSize sizeHint() const override {
        const double width = 10 + 9.5 + 4 + QFontMetricsF(font()).horizontalAdvance(text()) + 10;
        return {int(std::ceil(width)), 24};
    }
    // 0 unselected, 1 selected, in between while the fill slides.
    void setSelectedAmount(double amount) {
        if (amount == m_selected)
            return;
        m_selected = amount;
        update();
    }

protected:
    QFont font() const { return DesignPaint::font(10.5, QFont::Bold); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(rect());
        const QColor ink = blend(DesignPaint::withOpacity(m_theme.foreground, 0.55), m_theme.background.toQColor(),
                                 std::clamp(m_selected, 0.0, 1.0));
        SymbolIcon::paint(painter, QRectF(10, (frame.height() - 9.5) / 2, 9.5, 9.5), m_symbol, 9.5, ink);
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(frame.adjusted(10 + 9.5 + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QString m_symbol;
    Theme m_theme;
    double m_selected = 0;
};

// The neutral tint edged in a thin line, rounded by `radius` or as a capsule: the panel behind the
// editor and the preview, and the track of the mode picker.
void paintPanel(QPainter& painter, const QRect& rect, const Theme& theme, std::optional<double> radius) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const double corner = radius.value_or(frame.height() / 2);
    painter.setBrush(DesignPaint::neutral(theme, 0.04));
    painter.setPen(QPen(DesignPaint::neutral(theme, 0.12), 1));
    painter.drawRoundedRect(frame, corner, corner);
}

// The picker's capsule track and the accent fill that slides between its segments.
class ModeTrack final : public QWidget {
public:
    ModeTrack(const Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme) {}
    void setSegments(QWidget* first, QWidget* second) {
        m_first = first;
        m_second = second;
    }
    void setAmount(double amount) {
        m_amount = amount;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintPanel(painter, rect(), m_theme, std::nullopt);
        if (!m_first || !m_second)
            return;
        const QRectF from(m_first->geometry());
        const QRectF to(m_second->geometry());
        const double t = std::clamp(m_amount, 0.0, 1.0);
        const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
        const QRectF fill(lerp(from.left(), to.left()), lerp(from.top(), to.top()), lerp(from.width(), to.width()),
                          lerp(from.height(), to.height()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme.accent.toQColor());
        painter.drawRoundedRect(fill, fill.height() / 2, fill.height() / 2);
    }

private:
    Theme m_theme;
    QPointer<QWidget> m_first;
    QPointer<QWidget> m_second;
    double m_amount = 0;
};

// The rounded panel behind the editor and the preview.
class Panel final : public QWidget {
public:
    Panel(const Theme& theme, double radius, QWidget* parent) : QWidget(parent), m_theme(theme), m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintPanel(painter, rect(), m_theme, m_radius);
    }

private:
    Theme m_theme;
    double m_radius;
};

// The "edited" tag: monospaced, in ANSI yellow on a 16-point capsule of it.
class EditedTag final : public QLabel {
public:
    EditedTag(const Theme& theme, QWidget* parent) : QLabel(QStringLiteral("edited"), parent), m_theme(theme) {
        setObjectName(QStringLiteral("recycleEditedTag"));
        setFont(DesignPaint::font(9.5, QFont::Bold, true));
        setAlignment(Qt::AlignCenter);
        setFixedHeight(16);
        setContentsMargins(6, 0, 6, 0);
        setTextColor(this, theme.ansiNormal[3].toQColor());
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(DesignPaint::withOpacity(m_theme.ansiNormal[3], 0.14));
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        QLabel::paintEvent(event);
    }

private:
    Theme m_theme;
};

// A borderless text button (Reset).
class PlainButton final : public QAbstractButton {
public:
    PlainButton(const QString& text, QColor color, QWidget* parent) : QAbstractButton(parent), m_color(std::move(color)) {
        setText(text);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 4, 18};
    }

protected:
    QFont font() const { return DesignPaint::font(10.5, QFont::DemiBold); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(underMouse() ? m_color.lighter(130) : m_color);
        painter.setFont(font());
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }

private:
    QColor m_color;
};

QPixmap symbolPixmap(const QString& symbol, double points, const QColor& color, double dpr) {
    QPixmap pixmap = QPixmap::fromImage(SymbolIcon::render(symbol, points, color, dpr));
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

} // namespace

RecycleReviewDialog::RecycleReviewDialog(AppModel& app, Uuid paneID, RecycleDraft draft, QWidget* parent)
    : QWidget(parent), m_app(app), m_memory(&app.memory()), m_paneID(paneID), m_draft(std::move(draft)),
      m_theme(app.theme()) {
    setObjectName(QStringLiteral("recycleReviewDialog"));
    setMinimumSize(minimumSheetSize());
    setMaximumSize(maximumSheetSize());
    setTextColor(this, m_theme.foreground.toQColor());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(makeHeader());
    layout->addWidget(makeCaption());

    auto* panel = new Panel(m_theme, 8.0, this);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    auto* content = new QWidget(panel);
    auto* pages = new QStackedLayout(content);
    // Both pages stay laid out so that the switch can cross-fade them.
    pages->setStackingMode(QStackedLayout::StackAll);
    m_editor = new QPlainTextEdit(content);
    m_editor->setObjectName(QStringLiteral("recycleEditor"));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(DesignPaint::font(12.5, QFont::Normal, true));
    m_editor->document()->setDocumentMargin(10);
    {
        QPalette palette = m_editor->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, m_theme.foreground.toQColor());
        m_editor->setPalette(palette);
        m_editor->viewport()->setAutoFillBackground(false);
    }
    m_editor->setPlainText(QString::fromStdString(m_draft.briefing));
    pages->addWidget(m_editor);
    m_previewScroll = new QScrollArea(content);
    m_previewScroll->setObjectName(QStringLiteral("recyclePreview"));
    m_previewScroll->setFrameShape(QFrame::NoFrame);
    m_previewScroll->setWidgetResizable(true);
    m_previewScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_previewScroll->viewport()->setAutoFillBackground(false);
    {
        // The scroll bar takes the sheet's colours rather than the platform's light ones.
        QPalette palette = m_previewScroll->verticalScrollBar()->palette();
        const QColor ground = m_theme.background.toQColor();
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Light,
                                               QPalette::Midlight, QPalette::AlternateBase})
            palette.setColor(role, ground);
        palette.setColor(QPalette::Mid, DesignPaint::neutral(m_theme, 0.25));
        palette.setColor(QPalette::Dark, DesignPaint::neutral(m_theme, 0.25));
        palette.setColor(QPalette::Shadow, DesignPaint::neutral(m_theme, 0.12));
        palette.setColor(QPalette::ButtonText, DesignPaint::withOpacity(m_theme.foreground, 0.55));
        m_previewScroll->verticalScrollBar()->setPalette(palette);
    }
    auto* previewHolder = new QWidget;
    previewHolder->setAutoFillBackground(false);
    auto* previewLayout = new QVBoxLayout(previewHolder);
    previewLayout->setContentsMargins(16, 16, 16, 16);
    m_preview = new BriefingMarkdownView(QString(), m_theme, previewHolder);
    previewLayout->addWidget(m_preview);
    m_previewScroll->setWidget(previewHolder);
    // setWidget turns the holder's fill on; the panel shows through instead.
    previewHolder->setAutoFillBackground(false);
    pages->addWidget(m_previewScroll);
    panelLayout->addWidget(content);
    layout->addWidget(panel, 1);

    auto* noticeRow = new QHBoxLayout;
    noticeRow->setSpacing(6);
    m_noticeIcon = new QLabel(this);
    m_noticeIcon->setObjectName(QStringLiteral("recycleNoticeIcon"));
    m_notice = label(QString(), DesignPaint::font(10.5, QFont::Normal), QColor(), this);
    m_notice->setObjectName(QStringLiteral("recycleNotice"));
    m_notice->setWordWrap(true);
    noticeRow->addWidget(m_noticeIcon, 0, Qt::AlignTop);
    noticeRow->addWidget(m_notice, 1);
    layout->addLayout(noticeRow);

    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    {
        QPalette palette = divider->palette();
        palette.setColor(QPalette::Window, DesignPaint::neutral(m_theme, 0.12));
        divider->setPalette(palette);
    }
    layout->addWidget(divider);
    layout->addWidget(makeFooter());

    for (const auto& [widget, mode] : {std::pair<QWidget*, Mode>{m_editor, Mode::edit}, {m_previewScroll, Mode::preview},
                                       {m_editCaption, Mode::edit}, {m_previewCaption, Mode::preview}}) {
        auto* effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
        m_faded.push_back({widget, effect, mode});
    }
    m_modeAmount = new SpringValue(DS::hover(), 0, this);
    connect(m_modeAmount, &SpringValue::changed, this, &RecycleReviewDialog::showModeAmount);
    connect(m_modeAmount, &SpringValue::settled, this, &RecycleReviewDialog::showModeAmount);
    showModeAmount();

    connect(m_editor, &QPlainTextEdit::textChanged, this, &RecycleReviewDialog::refresh);
    // A pane that closes is released with an agent-state bump; tabs change with it.
    connect(&m_app, &AppModel::agentStateGenerationChanged, this, &RecycleReviewDialog::refresh);
    connect(&m_app, &AppModel::tabsChanged, this, &RecycleReviewDialog::refresh);
    auto* confirmKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this, this, &RecycleReviewDialog::confirm);
    confirmKey->setContext(Qt::WindowShortcut);
    auto* confirmEnter = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this, this, &RecycleReviewDialog::confirm);
    confirmEnter->setContext(Qt::WindowShortcut);
    refresh();
}

RecycleReviewDialog::~RecycleReviewDialog() {
    if (m_decided)
        return;
    m_decided = true;
    emit cancelled();
    if (m_memory)
        m_memory->cancelRecycle(m_paneID);
}

QWidget* RecycleReviewDialog::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new Badge(m_theme, header));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = label(QStringLiteral("Review the recycled briefing"), DesignPaint::font(16, QFont::Bold),
                        m_theme.foreground.toQColor(), header);
    title->setObjectName(QStringLiteral("recycleTitle"));
    m_subtitle = label(QString(), DesignPaint::font(10.5, QFont::Normal, true),
                       DesignPaint::withOpacity(m_theme.foreground, 0.35), header);
    m_subtitle->setObjectName(QStringLiteral("recycleSubtitle"));
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(title);
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);

    auto* track = new ModeTrack(m_theme, header);
    m_modeTrack = track;
    auto* segments = new QHBoxLayout(track);
    segments->setContentsMargins(2, 2, 2, 2);
    segments->setSpacing(0);
    auto* edit = new ModeSegment(QStringLiteral("Edit"), QStringLiteral("pencil.line"), m_theme, track);
    edit->setObjectName(QStringLiteral("recycleModeEdit"));
    edit->setChecked(true);
    auto* preview = new ModeSegment(QStringLiteral("Preview"), QStringLiteral("doc.richtext"), m_theme, track);
    preview->setObjectName(QStringLiteral("recycleModePreview"));
    segments->addWidget(edit);
    segments->addWidget(preview);
    m_editSegment = edit;
    m_previewSegment = preview;
    track->setSegments(edit, preview);
    connect(edit, &QAbstractButton::clicked, this, [this] { setMode(Mode::edit); });
    connect(preview, &QAbstractButton::clicked, this, [this] { setMode(Mode::preview); });
    row->addWidget(track, 0, Qt::AlignVCenter);
    row->addWidget(new KeyCap(QStringLiteral("esc"), m_theme, header), 0, Qt::AlignVCenter);
    auto* close = new IconButtonBody(IconButtonStyle{m_theme, 26}, QStringLiteral("xmark"), header);
    close->setObjectName(QStringLiteral("recycleClose"));
    close->setToolTip(QStringLiteral("Close"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        // Closing is cancelling; the sheet's disappearance reports it.
        if (m_dismiss)
            m_dismiss();
    });
    row->addWidget(close, 0, Qt::AlignVCenter);
    return header;
}

QWidget* RecycleReviewDialog::makeCaption() {
    auto* caption = new QWidget(this);
    caption->setFixedHeight(22);
    auto* row = new QHBoxLayout(caption);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_editCaption = new SectionLabel(QStringLiteral("Briefing \u2014 pasted verbatim"), m_theme, std::nullopt, caption);
    m_previewCaption = new SectionLabel(QStringLiteral("Briefing \u2014 rendered"), m_theme, std::nullopt, caption);
    auto* captions = new QStackedLayout;
    captions->setStackingMode(QStackedLayout::StackAll);
    captions->addWidget(m_editCaption);
    captions->addWidget(m_previewCaption);
    row->addLayout(captions);
    m_editedTag = new EditedTag(m_theme, caption);
    row->addWidget(m_editedTag);
    m_reset = new PlainButton(QStringLiteral("Reset"), DesignPaint::withOpacity(m_theme.foreground, 0.55), caption);
    m_reset->setObjectName(QStringLiteral("recycleReset"));
    m_reset->setToolTip(QStringLiteral("Restore the generated briefing"));
    connect(m_reset, &QAbstractButton::clicked, this, &RecycleReviewDialog::reset);
    row->addWidget(m_reset);
    // The tag and Reset fade in and out together with the hover spring.
    m_editedAmount = new SpringValue(DS::hover(), 0, this);
    auto* tagFade = new QGraphicsOpacityEffect(m_editedTag);
    auto* resetFade = new QGraphicsOpacityEffect(m_reset);
    m_editedTag->setGraphicsEffect(tagFade);
    m_reset->setGraphicsEffect(resetFade);
    const auto follow = [this, tagFade, resetFade] {
        const double amount = std::clamp(m_editedAmount->value(), 0.0, 1.0);
        tagFade->setOpacity(amount);
        resetFade->setOpacity(amount);
        const bool shown = m_editedAmount->target() > 0 || amount > 0.01;
        m_editedTag->setVisible(shown);
        m_reset->setVisible(shown);
    };
    connect(m_editedAmount, &SpringValue::changed, this, follow);
    connect(m_editedAmount, &SpringValue::settled, this, follow);
    m_followEdited = follow;
    row->addStretch(1);
    m_stats = label(QString(), DesignPaint::font(10.5, QFont::Normal, true),
                    DesignPaint::withOpacity(m_theme.foreground, 0.35), caption);
    m_stats->setObjectName(QStringLiteral("recycleStats"));
    row->addWidget(m_stats);
    return caption;
}

QWidget* RecycleReviewDialog::makeFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    auto* cancelButton = new GhostButtonBody(GhostButtonStyle{m_theme}, QStringLiteral("Cancel"), footer);
    cancelButton->setObjectName(QStringLiteral("recycleCancel"));
    connect(cancelButton, &QAbstractButton::clicked, this, &RecycleReviewDialog::cancel);
    auto* copyButton = new GhostButtonBody(GhostButtonStyle{m_theme}, QStringLiteral("Copy"), footer);
    copyButton->setObjectName(QStringLiteral("recycleCopy"));
    copyButton->setSymbol(QStringLiteral("doc.on.doc"));
    connect(copyButton, &QAbstractButton::clicked, this, &RecycleReviewDialog::copy);
    auto* confirmButton =
        new PrimaryButtonBody(PrimaryButtonStyle{m_theme, m_theme.accent}, QStringLiteral("Clear & stage briefing"), footer);
    confirmButton->setObjectName(QStringLiteral("recycleConfirm"));
    confirmButton->setSymbol(QStringLiteral("arrow.3.trianglepath"));
    connect(confirmButton, &QAbstractButton::clicked, this, &RecycleReviewDialog::confirm);
    m_confirm = confirmButton;
    auto* keyCap = new KeyCap(QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText), m_theme, footer);
    keyCap->setObjectName(QStringLiteral("recycleConfirmKeyCap"));
    keyCap->setAccessibleName(QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText));
    row->addWidget(cancelButton);
    row->addWidget(copyButton);
    row->addWidget(confirmButton);
    row->addWidget(keyCap);
    return footer;
}

void RecycleReviewDialog::setAssumePaneExists(bool value) {
    m_assumePaneExists = value;
    refresh();
}

QString RecycleReviewDialog::text() const { return m_editor->toPlainText(); }

void RecycleReviewDialog::setMode(Mode mode) {
    m_mode = mode;
    (mode == Mode::edit ? m_editSegment : m_previewSegment)->setChecked(true);
    if (mode == Mode::preview)
        m_preview->setText(text());
    const double amount = mode == Mode::edit ? 0 : 1;
    if (isVisible())
        m_modeAmount->setTarget(amount);
    else
        m_modeAmount->snapTo(amount);
    showModeAmount();
    if (mode == Mode::edit)
        focusEditorSoon();
}

double RecycleReviewDialog::modeAmount() const { return m_modeAmount->value(); }

bool RecycleReviewDialog::isModeMoving() const { return m_modeAmount->isMoving(); }

void RecycleReviewDialog::showModeAmount() {
    const double amount = std::clamp(m_modeAmount->value(), 0.0, 1.0);
    const bool moving = m_modeAmount->isMoving();
    for (const Faded& faded : m_faded) {
        const bool current = faded.mode == m_mode;
        const double opacity = faded.mode == Mode::edit ? 1 - amount : amount;
        // At rest only the current page is there (and takes input); in motion both show, faded.
        faded.widget->setVisible(current || (moving && opacity > 0.001));
        faded.effect->setOpacity(opacity);
        faded.effect->setEnabled(moving);
        if (current)
            faded.widget->raise();
    }
    static_cast<ModeTrack*>(m_modeTrack)->setAmount(m_modeAmount->value());
    static_cast<ModeSegment*>(m_editSegment)->setSelectedAmount(1 - amount);
    static_cast<ModeSegment*>(m_previewSegment)->setSelectedAmount(amount);
}

bool RecycleReviewDialog::paneExists() const {
    return m_assumePaneExists || m_app.terminalSessions().contains(m_paneID);
}

bool RecycleReviewDialog::isEdited() const { return text() != QString::fromStdString(m_draft.briefing); }

bool RecycleReviewDialog::canConfirm() const { return paneExists() && !text().trimmed().isEmpty(); }

QString RecycleReviewDialog::subtitle() const {
    QStringList parts;
    parts << QString::fromUtf8(m_draft.agent.displayName());
    parts << (m_draft.distilled ? QStringLiteral("AI-distilled summary + verbatim tail") : QStringLiteral("raw journal tail"));
    if (const TerminalSession* session = m_app.terminalSessions().find(m_paneID))
        parts << QString::fromStdString(session->displayWorkingDirectory());
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString RecycleReviewDialog::notice() const {
    if (!paneExists())
        return QStringLiteral("The pane closed while you were reviewing \u2014 nothing was cleared. Copy the briefing "
                              "if you still need it.");
    return QStringLiteral("Confirming runs ") + QString::fromStdString(m_draft.clearCommand) + QStringLiteral(" in ") +
           QString::fromUtf8(m_draft.agent.displayName()) +
           QStringLiteral(", then pastes this text into its input box \u2014 staged, not sent. You still press \u23CE in "
                          "the pane. Cancel leaves the session exactly as it is.");
}

void RecycleReviewDialog::confirm() {
    if (!canConfirm() || m_decided)
        return;
    m_decided = true;
    const QString briefing = text();
    const QPointer<MemoryModel> memory = m_memory;
    const Uuid pane = m_paneID;
    emit confirmed(briefing);
    // The sheet may delete this dialog as it closes.
    if (m_dismiss)
        m_dismiss();
    if (memory)
        memory->confirmRecycle(pane, briefing.toStdString());
}

void RecycleReviewDialog::cancel() {
    if (m_decided)
        return;
    m_decided = true;
    const QPointer<MemoryModel> memory = m_memory;
    const Uuid pane = m_paneID;
    emit cancelled();
    if (m_dismiss)
        m_dismiss();
    if (memory)
        memory->cancelRecycle(pane);
}

void RecycleReviewDialog::copy() {
    QApplication::clipboard()->setText(text());
    ToastOptions options;
    options.kind = ToastKind::success;
    m_app.showToast(kBriefingCopied, std::move(options));
}

void RecycleReviewDialog::reset() { m_editor->setPlainText(QString::fromStdString(m_draft.briefing)); }

void RecycleReviewDialog::refresh() {
    const double edited = isEdited() ? 1 : 0;
    if (edited != m_editedAmount->target()) {
        if (isVisible())
            m_editedAmount->setTarget(edited);
        else
            m_editedAmount->snapTo(edited);
    }
    m_followEdited();
    m_stats->setText(QStringLiteral("// ") + RecycleBriefingStats::measure(text()).label());
    elideSubtitle();
    const bool exists = paneExists();
    const QColor noticeColor = exists ? DesignPaint::withOpacity(m_theme.foreground, 0.35) : m_theme.ansiNormal[1].toQColor();
    m_notice->setText(notice());
    setTextColor(m_notice, noticeColor);
    m_noticeIcon->setPixmap(symbolPixmap(exists ? QStringLiteral("info.circle") : QStringLiteral("exclamationmark.triangle"),
                                         11, noticeColor, devicePixelRatioF()));
    m_confirm->setEnabled(canConfirm());
    if (m_mode == Mode::preview)
        m_preview->setText(text());
}

void RecycleReviewDialog::elideSubtitle() {
    const QString shownSubtitle = QStringLiteral("// ") + subtitle();
    m_subtitle->setToolTip(shownSubtitle);
    m_subtitle->setText(
        QFontMetricsF(m_subtitle->font()).elidedText(shownSubtitle, Qt::ElideLeft, std::max(m_subtitle->width(), 200)));
}

void RecycleReviewDialog::resizeEvent(QResizeEvent* event) {
    // The layouts, told of the resize first, have given the subtitle its new width.
    QWidget::resizeEvent(event);
    elideSubtitle();
}

void RecycleReviewDialog::focusEditorSoon() {
    QTimer::singleShot(0, m_editor, [editor = m_editor] { editor->setFocus(Qt::OtherFocusReason); });
}

void RecycleReviewDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
    if (m_mode == Mode::edit)
        focusEditorSoon();
}

void RecycleReviewDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Color background =
        m_theme.isDark ? m_theme.background.mixed(Color::white(), 0.07) : m_theme.background.mixed(Color::black(), 0.03);
    painter.fillRect(rect(), background.toQColor());
}

} // namespace kelvra

#include "moc_RecycleReviewDialog.cpp"
