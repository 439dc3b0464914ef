#include "DesignSystem/WrappedLabel.h"

#include <algorithm>

namespace kelvra {

WrappedLabel::WrappedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

// Everything else the height depends on (margins, indent, alignment) is fixed by the owner
// before the label is first measured.
int WrappedLabel::heightForWidth(int width) const {
    if (text() != m_measured.text || textFormat() != m_measured.format || font() != m_measured.font)
        m_measured = {text(), textFormat(), font(), {}};
    auto& heights = m_measured.heights;
    const auto known = std::find_if(heights.begin(), heights.end(), [width](const auto& h) { return h.first == width; });
    if (known != heights.end())
        return known->second;
    if (heights.size() >= rememberedWidths)
        heights.erase(heights.begin());
    heights.emplace_back(width, QLabel::heightForWidth(width));
    return heights.back().second;
}

} // namespace kelvra

#include "moc_WrappedLabel.cpp"
