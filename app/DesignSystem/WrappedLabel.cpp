#include "DesignSystem/WrappedLabel.h"

namespace kelvra {

WrappedLabel::WrappedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

// Everything else the height depends on (margins, indent, alignment) is fixed by the owner
// before the label is first measured.
int WrappedLabel::heightForWidth(int width) const {
    if (width != m_measured.width || text() != m_measured.text || textFormat() != m_measured.format ||
        font() != m_measured.font)
        m_measured = {width, text(), textFormat(), font(), QLabel::heightForWidth(width)};
    return m_measured.height;
}

} // namespace kelvra

#include "moc_WrappedLabel.cpp"
