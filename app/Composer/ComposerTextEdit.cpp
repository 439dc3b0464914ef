#include "Composer/ComposerTextEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "Blocks/ModalKeyCapture.h"
#include "Composer/InputComposer.h"
#include "DesignSystem/DesignPaint.h"

namespace kelvra {

ComposerTextEdit::ComposerTextEdit(InputComposer& composer, QWidget* parent)
    : QPlainTextEdit(parent), m_composer(composer) {
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabChangesFocus(false);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setBackgroundVisible(false);
    // Quotes, dashes and words stay exactly as typed: they are shell syntax.
    setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhPreferLatin);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document(), &QTextDocument::contentsChanged, this, &ComposerTextEdit::updateHeight);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &ComposerTextEdit::updateHeight);
    connect(&composer, &InputComposer::stateChanged, viewport(), qOverload<>(&QWidget::update));
    setAppearance(m_theme, m_fontSize);
}

void ComposerTextEdit::setAppearance(const Theme& theme, double fontSize) {
    m_theme = theme;
    m_fontSize = fontSize;
    setFont(DesignPaint::font(fontSize, QFont::Normal, true));
    QPalette colours = palette();
    colours.setColor(QPalette::Text, theme.foreground.toQColor());
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Window, Qt::transparent);
    colours.setColor(QPalette::Highlight, DesignPaint::withOpacity(theme.accent, 0.35));
    colours.setColor(QPalette::HighlightedText, theme.foreground.toQColor());
    setPalette(colours);
    // A slim thumb in the text colour rather than the platform's full scroll bar: the card is small.
    const QColor thumb = DesignPaint::withOpacity(theme.foreground, 0.25);
    verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 18px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(QStringLiteral("rgba(%1, %2, %3, %4)")
                     .arg(thumb.red())
                     .arg(thumb.green())
                     .arg(thumb.blue())
                     .arg(thumb.alpha())));
    updateHeight();
    viewport()->update();
}

int ComposerTextEdit::contentLineCount() const {
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        lines += (layout && layout->lineCount() > 0) ? layout->lineCount() : 1;
    }
    return std::max(lines, 1);
}

int ComposerTextEdit::visibleLineCount() const { return std::min(contentLineCount(), maxVisibleLines); }

QSize ComposerTextEdit::sizeHint() const {
    // The heights of the laid-out lines themselves, so that twelve lines fit without a scroll bar.
    const double fallback = QFontMetricsF(font()).lineSpacing();
    double height = 0;
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid() && lines < maxVisibleLines; block = block.next()) {
        const QTextLayout* layout = block.layout();
        const int count = (layout && layout->lineCount() > 0) ? layout->lineCount() : 0;
        if (count == 0) {
            height += fallback;
            ++lines;
            continue;
        }
        for (int index = 0; index < count && lines < maxVisibleLines; ++index, ++lines)
            height += layout->lineAt(index).height();
    }
    const QMargins frame = contentsMargins();
    // The editor offers to scroll unless the lines fit with room to spare: one pixel.
    return {100, int(std::ceil(std::max(height, fallback))) + 1 + frame.top() + frame.bottom()};
}

QSize ComposerTextEdit::minimumSizeHint() const { return {0, sizeHint().height()}; }

void ComposerTextEdit::updateHeight() {
    const int height = sizeHint().height();
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
}

void ComposerTextEdit::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    updateHeight();
}

void ComposerTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    m_composing = !event->preeditString().isEmpty();
    QPlainTextEdit::inputMethodEvent(event);
}

void ComposerTextEdit::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();

    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The input method commits its text with this key; nothing is sent or broken.
        if (m_composing) {
            event->accept();
            return;
        }
        // A modal card that let the key through still owns the keyboard: nothing here sends.
        if (ModalKeyCapture::isActive()) {
            event->ignore();
            return;
        }
        event->accept();
        if (event->isAutoRepeat())
            return; // holding Return sends once
        if (modifiers & Qt::ShiftModifier)
            textCursor().insertText(QStringLiteral("\n"));
        else if (!(modifiers & Qt::AltModifier))
            m_composer.submit();
        return;
    }

    if (key == Qt::Key_C && (modifiers & Qt::MetaModifier)) {
        event->accept();
        if (!event->isAutoRepeat())
            m_composer.cancelCurrentCommand();
        return;
    }

    std::optional<InputComposer::Key> composerKey;
    if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) {
        switch (key) {
        case Qt::Key_Up:
            composerKey = InputComposer::Key::up;
            break;
        case Qt::Key_Down:
            composerKey = InputComposer::Key::down;
            break;
        case Qt::Key_Right:
            composerKey = InputComposer::Key::right;
            break;
        case Qt::Key_Tab:
            composerKey = InputComposer::Key::tab;
            break;
        case Qt::Key_Escape:
            composerKey = InputComposer::Key::escape;
            break;
        default:
            break;
        }
        if (modifiers == Qt::ShiftModifier && composerKey != InputComposer::Key::escape)
            composerKey.reset();
    }
    if (composerKey && m_composer.handleKey(*composerKey)) {
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape) {
        event->ignore(); // to the pane
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ComposerTextEdit::paintEvent(QPaintEvent* event) {
    if (const auto ghost = m_composer.suggestion()) {
        QPainter painter(viewport());
        painter.setFont(font());
        painter.setPen(DesignPaint::withOpacity(m_theme.foreground, 0.35));
        const QTextBlock first = document()->begin();
        const QPointF origin = blockBoundingGeometry(first).translated(contentOffset()).topLeft();
        const QFontMetricsF metrics(font());
        const QString text = QString::fromStdString(*ghost).split(QLatin1Char('\n')).constFirst();
        painter.drawText(QPointF(origin.x(), origin.y() + metrics.ascent()),
                         metrics.elidedText(text, Qt::ElideRight, viewport()->width() - origin.x()));
    }
    QPlainTextEdit::paintEvent(event);
}

} // namespace kelvra

#include "moc_ComposerTextEdit.cpp"
