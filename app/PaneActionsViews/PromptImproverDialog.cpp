#include "PaneActionsViews/PromptImproverDialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "AppModel/AppModel.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/GhostButtonStyle.h"
#include "DesignSystem/IconButtonStyle.h"
#include "DesignSystem/KeyCap.h"
#include "DesignSystem/PrimaryButtonStyle.h"
#include "DesignSystem/SectionLabel.h"
#include "DesignSystem/SymbolIcon.h"
#include "PaneActions/PromptImproverSheet.h"
#include "SidebarViews/SidebarSpinner.h"

namespace kelvra {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QString rgba(const QColor& color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

// The sheet's monospaced comment: "// " and the text, foreground at 35%, one line.
QLabel* commentLabel(const Theme& theme, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(DesignPaint::font(10.5, QFont::Normal, true));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, DesignPaint::withOpacity(theme.foreground, 0.35));
    label->setPalette(palette);
    return label;
}

QWidget* captionRow(const Theme& theme, const QString& title, QLabel*& comment, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setFixedHeight(22);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SectionLabel(title, theme, std::nullopt, row));
    layout->addSpacing(8);
    comment = commentLabel(theme, row);
    comment->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(comment, 1);
    return row;
}

QPlainTextEdit* editorBox(const Theme& theme, const QString& placeholder, int height, QWidget* parent) {
    auto* editor = new QPlainTextEdit(parent);
    editor->setFixedHeight(height);
    editor->setFont(DesignPaint::font(12.5, QFont::Normal, true));
    editor->setPlaceholderText(placeholder);
    editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 8px;"
                                         " padding: 8px; color: %3; }")
                              .arg(rgba(DesignPaint::neutral(theme, 0.04)), rgba(DesignPaint::neutral(theme, 0.12)),
                                   rgba(theme.foreground.toQColor())));
    QPalette palette = editor->palette();
    palette.setColor(QPalette::PlaceholderText, DesignPaint::withOpacity(theme.foreground, 0.35));
    editor->setPalette(palette);
    return editor;
}

// The target picker's label: a capsule with the agent's dot, its name and a chevron.
class TargetChip final : public QToolButton {
public:
    TargetChip(const Theme& theme, QWidget* parent) : QToolButton(parent), m_theme(theme) {
        setPopupMode(QToolButton::InstantPopup);
        setCursor(Qt::PointingHandCursor);
    }
    void setDot(QColor dot) {
        m_dot = dot;
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(DesignPaint::font(10.5, QFont::Bold));
        return {10 + 7 + 6 + metrics.horizontalAdvance(text()) + 6 + 8 + 10, 24};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(DesignPaint::neutral(m_theme, 0.12), 1));
        painter.setBrush(DesignPaint::neutral(m_theme, 0.04));
        painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);
        double x = 10;
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_dot);
        painter.drawEllipse(QRectF(x, height() / 2.0 - 3.5, 7, 7));
        x += 13;
        painter.setFont(DesignPaint::font(10.5, QFont::Bold));
        painter.setPen(DesignPaint::withOpacity(m_theme.foreground, 0.55));
        const int textWidth = QFontMetrics(painter.font()).horizontalAdvance(text());
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        x += textWidth + 6;
        SymbolIcon::paint(painter, QRectF(x, height() / 2.0 - 4, 8, 8), QStringLiteral("chevron.down"), 7.5,
                          DesignPaint::withOpacity(m_theme.foreground, 0.35));
    }

private:
    Theme m_theme;
    QColor m_dot;
};

// The wand tile of the header: the accent's glyph in a rounded square of the accent.
class IconTile final : public QWidget {
public:
    IconTile(const Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme) { setFixedSize(32, 32); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(DesignPaint::withOpacity(m_theme.accent, 0.35), 1));
        painter.setBrush(DesignPaint::withOpacity(m_theme.accent, 0.12));
        painter.drawRoundedRect(frame, 8, 8);
        SymbolIcon::paint(painter, QRectF(rect()), QStringLiteral("wand.and.stars"), 14, m_theme.accent.toQColor());
    }

private:
    Theme m_theme;
};

} // namespace

PromptImproverDialog::PromptImproverDialog(AppModel& app, Uuid paneID, std::optional<PromptImproverSeed> seed,
                                           QWidget* parent)
    : QWidget(parent), m_app(app), m_sheet(new PromptImproverSheet(app, paneID, std::move(seed), this)) {
    setObjectName(QStringLiteral("promptImproverDialog"));
    const Theme& theme = app.theme();
    setFixedWidth(640);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, theme.foreground.toQColor());
    palette.setColor(QPalette::Text, theme.foreground.toQColor());
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(14);

    // Header row.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new IconTile(theme, this));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Improve prompt"), this);
    title->setFont(DesignPaint::font(16, QFont::Bold));
    titles->addWidget(title);
    m_subtitle = commentLabel(theme, this);
    m_subtitle->setObjectName(QStringLiteral("promptImproverSubtitle"));
    titles->addWidget(m_subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    auto* chip = new TargetChip(theme, this);
    m_picker = chip;
    m_picker->setObjectName(QStringLiteral("promptImproverTarget"));
    m_pickerMenu = new QMenu(m_picker);
    m_picker->setMenu(m_pickerMenu);
    connect(m_pickerMenu, &QMenu::aboutToShow, this, &PromptImproverDialog::rebuildTargetMenu);
    header->addWidget(m_picker);
    header->addWidget(new KeyCap(QStringLiteral("esc"), theme, this));
    auto* close = new IconButtonBody(IconButtonStyle{theme, 26}, QStringLiteral("xmark"), this);
    close->setObjectName(QStringLiteral("promptImproverClose"));
    connect(close, &QAbstractButton::clicked, m_sheet, &PromptImproverSheet::close);
    header->addWidget(close);
    column->addLayout(header);

    // Warning banner.
    const QColor yellow = theme.ansiNormal[3].toQColor();
    m_banner = new QWidget(this);
    m_banner->setObjectName(QStringLiteral("promptImproverBanner"));
    m_banner->setAttribute(Qt::WA_StyledBackground);
    QColor fill = yellow, border = yellow;
    fill.setAlphaF(0.08);
    border.setAlphaF(0.35);
    m_banner->setStyleSheet(QStringLiteral("#promptImproverBanner { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                .arg(rgba(fill), rgba(border)));
    auto* banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(10, 6, 6, 6);
    auto* warningIcon = new QLabel(m_banner);
    warningIcon->setPixmap(QPixmap::fromImage(
        SymbolIcon::render(QStringLiteral("exclamationmark.triangle.fill"), 12, yellow, devicePixelRatioF())));
    banner->addWidget(warningIcon);
    m_bannerText = new QLabel(m_banner);
    m_bannerText->setFont(DesignPaint::font(11, QFont::DemiBold));
    QPalette warningPalette = m_bannerText->palette();
    warningPalette.setColor(QPalette::WindowText, yellow);
    m_bannerText->setPalette(warningPalette);
    banner->addWidget(m_bannerText);
    banner->addStretch(1);
    auto* openSettings = new GhostButtonBody(GhostButtonStyle{theme}, QStringLiteral("Open Settings"), m_banner);
    connect(openSettings, &QAbstractButton::clicked, m_sheet, &PromptImproverSheet::openSettings);
    banner->addWidget(openSettings);
    column->addWidget(m_banner);

    // Request section.
    column->addWidget(captionRow(theme, QStringLiteral("Describe the task"), m_requestComment, this));
    m_request = editorBox(theme, QStringLiteral("make the sidebar remember its width between launches"), 100, this);
    m_request->setObjectName(QStringLiteral("promptImproverRequest"));
    connect(m_request, &QPlainTextEdit::textChanged, this, [this] {
        if (m_request->toPlainText().toStdString() != m_sheet->request())
            m_sheet->setRequest(m_request->toPlainText().toStdString());
    });
    column->addWidget(m_request);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_improve = new PrimaryButtonBody(PrimaryButtonStyle{theme, theme.accent}, QStringLiteral("Improve"), this);
    m_improve->setObjectName(QStringLiteral("promptImproverImprove"));
    m_improve->setSymbol(QStringLiteral("sparkles"));
    connect(m_improve, &QAbstractButton::clicked, m_sheet, &PromptImproverSheet::improve);
    actions->addWidget(m_improve);
    m_spinner = new SidebarSpinner(theme, QStringLiteral("Improving"), this);
    actions->addWidget(m_spinner);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("promptImproverError"));
    m_error->setFont(DesignPaint::font(11, QFont::Normal));
    m_error->setWordWrap(true);
    m_error->setMaximumHeight(QFontMetrics(m_error->font()).lineSpacing() * 2 + 2);
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, theme.ansiNormal[1].toQColor());
    m_error->setPalette(errorPalette);
    actions->addWidget(m_error);
    actions->addStretch(1);
    column->addLayout(actions);

    // Result section.
    m_resultSection = new QWidget(this);
    auto* result = new QVBoxLayout(m_resultSection);
    result->setContentsMargins(0, 0, 0, 0);
    result->setSpacing(6);
    result->addWidget(captionRow(theme, QStringLiteral("Improved prompt"), m_resultComment, m_resultSection));
    m_result = editorBox(theme, QString(), 240, m_resultSection);
    m_result->setObjectName(QStringLiteral("promptImproverResult"));
    connect(m_result, &QPlainTextEdit::textChanged, this, [this] {
        if (m_result->toPlainText().toStdString() != m_sheet->improvedText())
            m_sheet->setImprovedText(m_result->toPlainText().toStdString());
    });
    result->addWidget(m_result);
    column->addWidget(m_resultSection);

    // Divider and footer.
    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, DesignPaint::neutral(theme, 0.12));
    divider->setPalette(dividerPalette);
    column->addWidget(divider);
    auto* footer = new QHBoxLayout;
    footer->setSpacing(10);
    footer->addStretch(1);
    auto* cancel = new GhostButtonBody(GhostButtonStyle{theme}, QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("promptImproverCancel"));
    connect(cancel, &QAbstractButton::clicked, m_sheet, &PromptImproverSheet::close);
    footer->addWidget(cancel);
    m_copy = new GhostButtonBody(GhostButtonStyle{theme}, QStringLiteral("Copy"), this);
    m_copy->setObjectName(QStringLiteral("promptImproverCopy"));
    m_copy->setSymbol(QStringLiteral("doc.on.doc"));
    connect(m_copy, &QAbstractButton::clicked, m_sheet, &PromptImproverSheet::copy);
    footer->addWidget(m_copy);
    m_insert = new PrimaryButtonBody(PrimaryButtonStyle{theme, theme.accent}, QStringLiteral("Insert"), this);
    m_insert->setObjectName(QStringLiteral("promptImproverInsert"));
    m_insert->setSymbol(QStringLiteral("text.insert"));
    connect(m_insert, &QAbstractButton::clicked, m_sheet, &PromptImproverSheet::insert);
    footer->addWidget(m_insert);
    column->addLayout(footer);

    connect(m_sheet, &PromptImproverSheet::changed, this, &PromptImproverDialog::refresh);
    refresh();
}

QAbstractButton* PromptImproverDialog::improveButton() const { return m_improve; }
QAbstractButton* PromptImproverDialog::insertButton() const { return m_insert; }
QAbstractButton* PromptImproverDialog::copyButton() const { return m_copy; }

void PromptImproverDialog::rebuildTargetMenu() {
    m_pickerMenu->clear();
    const QIcon check(QPixmap::fromImage(
        SymbolIcon::render(QStringLiteral("checkmark"), 12, m_app.theme().foreground.toQColor(), 2.0)));
    for (const PromptTargetGroup& group : m_sheet->targetGroups()) {
        m_pickerMenu->addSection(qs(group.title));
        for (const PromptTargetChoice& choice : group.targets) {
            const bool chosen = choice.paneID == m_sheet->targetPaneID();
            QAction* item = m_pickerMenu->addAction(chosen ? check : QIcon(), qs(PromptImproverSheet::menuTitle(choice)));
            connect(item, &QAction::triggered, m_sheet, [sheet = m_sheet, pane = choice.paneID] { sheet->setTargetPaneID(pane); });
        }
    }
}

void PromptImproverDialog::refresh() {
    const PromptImproverSheet& sheet = *m_sheet;
    const Theme& theme = m_app.theme();
    const std::optional<std::string> subtitle = sheet.targetSubtitle();
    m_subtitle->setVisible(subtitle.has_value());
    if (subtitle) {
        const QString text = QStringLiteral("// ") + qs(*subtitle);
        // Cut at the head so that the end of the path stays visible.
        m_subtitle->setText(QFontMetrics(m_subtitle->font()).elidedText(text, Qt::ElideLeft, 300));
    }
    auto* chip = static_cast<TargetChip*>(m_picker);
    chip->setText(qs(sheet.chipText()));
    const std::optional<CLIAgent> agent = sheet.agent();
    chip->setDot(!sheet.targetExists() ? theme.ansiNormal[1].toQColor()
                 : agent             ? agent->brandColor().toQColor()
                                     : DesignPaint::withOpacity(theme.foreground, 0.55));
    m_picker->setToolTip(qs(sheet.pickerTooltip()));

    const std::optional<std::string> warning = sheet.warning();
    m_banner->setVisible(warning.has_value());
    if (warning)
        m_bannerText->setText(qs(*warning));
    m_requestComment->setText(QStringLiteral("// ") + qs(sheet.requestComment()));
    if (m_request->toPlainText().toStdString() != sheet.request())
        m_request->setPlainText(qs(sheet.request()));

    m_improve->setText(qs(sheet.improveLabel()));
    m_improve->setEnabled(sheet.canImprove());
    m_spinner->setVisible(sheet.improving());
    m_error->setVisible(sheet.error().has_value());
    m_error->setText(qs(sheet.error().value_or("")));

    m_resultSection->setVisible(sheet.hasResult());
    m_resultComment->setText(QStringLiteral("// ") + qs(sheet.resultComment()));
    if (m_result->toPlainText().toStdString() != sheet.improvedText())
        m_result->setPlainText(qs(sheet.improvedText()));

    m_copy->setVisible(sheet.hasResult());
    m_copy->setEnabled(sheet.canInsert());
    m_insert->setText(qs(sheet.insertLabel()));
    m_insert->setEnabled(sheet.canInsert());
    if (window())
        window()->adjustSize();
}

void PromptImproverDialog::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        m_sheet->performDefaultAction();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PromptImproverDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    QTimer::singleShot(0, m_request, [editor = m_request] { editor->setFocus(Qt::OtherFocusReason); });
    m_sheet->show();
}

void PromptImproverDialog::paintEvent(QPaintEvent*) {
    const Theme& theme = m_app.theme();
    const Color tone = theme.background.mixed(theme.isDark ? Color::white() : Color::black(), theme.isDark ? 0.07 : 0.03);
    QPainter(this).fillRect(rect(), tone.toQColor());
}

} // namespace kelvra

#include "moc_PromptImproverDialog.cpp"
