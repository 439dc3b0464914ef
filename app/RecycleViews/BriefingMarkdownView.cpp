#include "RecycleViews/BriefingMarkdownView.h"

#include "DesignSystem/DesignPaint.h"
#include "Recycle/BriefingInline.h"
#include "Recycle/BriefingMarkdown.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace kelvra {

namespace {

constexpr int kParagraphLineGap = 2;

template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

QString cssColor(const QColor& color) { return color.name(QColor::HexArgb); }

void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

// `lineGap` adds that many points between the lines of the text, wrapped lines included.
QLabel* inlineLabel(const QString& text, const Theme& theme, const QFont& font, double opacity, QWidget* parent,
                    int lineGap = 0) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    QString html = BriefingInline::html(text, cssColor(theme.accent.toQColor()));
    if (lineGap > 0)
        html = QStringLiteral("<p style=\"margin:0; -qt-line-height-type:line-distance; line-height:%1px\">%2</p>")
                   .arg(lineGap)
                   .arg(html);
    label->setText(html);
    label->setFont(font);
    label->setWordWrap(true);
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(label, DesignPaint::withOpacity(theme.foreground, opacity));
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

// A fenced block: verbatim monospaced text on a rounded tint.
class CodeBlockView final : public QWidget {
public:
    CodeBlockView(const QString& code, const Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 10, 10, 10);
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setText(code);
        label->setFont(DesignPaint::font(11.5, QFont::Normal, true));
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setTextColor(label, DesignPaint::withOpacity(theme.foreground, 0.9));
        layout->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(DesignPaint::neutral(m_theme, m_theme.isDark ? 0.08 : 0.07));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }

private:
    Theme m_theme;
};

class RuleView final : public QWidget {
public:
    RuleView(const Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme) { setFixedHeight(9); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(0, 4, width(), 1), DesignPaint::neutral(m_theme, 0.12));
    }

private:
    Theme m_theme;
};

QWidget* listView(const QStringList& items, bool numbered, const Theme& theme, QWidget* parent) {
    auto* list = new QWidget(parent);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(4, 0, 0, 0);
    rows->setSpacing(4);
    for (qsizetype index = 0; index < items.size(); ++index) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* marker = new QLabel(numbered ? QString::number(index + 1) + u'.' : QStringLiteral("\u2022"), list);
        marker->setTextFormat(Qt::PlainText);
        marker->setFont(DesignPaint::font(12.5, QFont::DemiBold, true));
        marker->setMinimumWidth(16);
        marker->setAlignment(Qt::AlignRight | Qt::AlignTop);
        setTextColor(marker, theme.accent.toQColor());
        QLabel* item = inlineLabel(items[index], theme, DesignPaint::font(13, QFont::Normal), 0.92, list);
        // Both top-aligned, the one with the smaller ascent moves down so the first lines share a baseline.
        const double markerAscent = QFontMetricsF(marker->font()).ascent();
        const double itemAscent = QFontMetricsF(item->font()).ascent();
        const int shift = int(std::lround(std::abs(itemAscent - markerAscent)));
        (markerAscent < itemAscent ? static_cast<QWidget*>(marker) : item)->setContentsMargins(0, shift, 0, 0);
        row->addWidget(marker, 0, Qt::AlignTop);
        row->addWidget(item, 1);
        rows->addLayout(row);
    }
    return list;
}

} // namespace

BriefingMarkdownView::BriefingMarkdownView(QString text, Theme theme, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_theme(std::move(theme)), m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(10);
    rebuild();
}

void BriefingMarkdownView::setText(QString text) {
    if (text == m_text)
        return;
    m_text = std::move(text);
    rebuild();
}

void BriefingMarkdownView::rebuild() {
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const BriefingMarkdown::Block& block : BriefingMarkdown::parse(m_text)) {
        QWidget* view = std::visit(
            Overloaded{
                [&](const BriefingMarkdown::Heading& heading) -> QWidget* {
                    const double points = heading.level == 1 ? 18 : heading.level == 2 ? 15.5 : heading.level == 3 ? 13.5 : 13;
                    const QFont::Weight weight = heading.level <= 2 ? QFont::Bold : QFont::DemiBold;
                    QLabel* label = inlineLabel(heading.text, m_theme, DesignPaint::font(points, weight), 1, this);
                    label->setContentsMargins(0, heading.level <= 2 ? 6 : 2, 0, 0);
                    return label;
                },
                [&](const BriefingMarkdown::Paragraph& paragraph) -> QWidget* {
                    QLabel* label = inlineLabel(paragraph.text, m_theme, DesignPaint::font(13, QFont::Normal), 0.92,
                                                this, kParagraphLineGap);
                    // The text layout adds the gap after the last line too; the gap belongs between lines only.
                    label->setContentsMargins(0, 0, 0, -kParagraphLineGap);
                    return label;
                },
                [&](const BriefingMarkdown::Bullets& list) { return listView(list.items, false, m_theme, this); },
                [&](const BriefingMarkdown::Numbered& list) { return listView(list.items, true, m_theme, this); },
                [&](const BriefingMarkdown::Code& code) -> QWidget* { return new CodeBlockView(code.text, m_theme, this); },
                [&](const BriefingMarkdown::Rule&) -> QWidget* { return new RuleView(m_theme, this); },
            },
            block);
        m_layout->addWidget(view);
    }
    m_layout->addStretch(1);
}

} // namespace kelvra

#include "moc_BriefingMarkdownView.cpp"
