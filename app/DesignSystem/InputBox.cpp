#include "DesignSystem/InputBox.h"

#include <QFrame>
#include <QPainter>
#include <QVBoxLayout>

#include "DesignSystem/DesignPaint.h"

namespace kelvra {

using namespace DesignPaint;

InputBox::InputBox(QWidget* field, Theme theme, QWidget* parent)
    : QWidget(parent), m_field(field), m_theme(std::move(theme)) {
    auto* layout = new QVBoxLayout(this);
    const int inset = static_cast<int>(padding);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->addWidget(field);
    if (auto* frame = qobject_cast<QFrame*>(field))
        frame->setFrameShape(QFrame::NoFrame);
    field->setFont(DesignPaint::font(12, QFont::Normal));
    field->setAutoFillBackground(false);
    field->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, m_theme.foreground.toQColor());
    palette.setColor(QPalette::WindowText, m_theme.foreground.toQColor());
    palette.setColor(QPalette::PlaceholderText, m_theme.foreground.withOpacity(0.35).toQColor());
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    field->setPalette(palette);
    // Line edits draw their own frame unless told otherwise.
    field->setProperty("frame", false);
}

void InputBox::paintFrame(QPainter& painter, const QRectF& frame, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(neutral(theme, 0.04));
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
    strokeInside(painter, frame, cornerRadius, 1.0, neutral(theme, 0.12));
    painter.restore();
}

void InputBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFrame(painter, QRectF(rect()), m_theme);
}

} // namespace kelvra

#include "moc_InputBox.cpp"
