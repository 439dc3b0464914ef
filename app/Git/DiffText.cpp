#include "Git/DiffText.h"

#include <ostream>

namespace kelvra {

DiffText::DiffText(std::string text) {
    if (text.empty())
        return;
    m_buffer = std::make_shared<const std::string>(std::move(text));
    m_view = *m_buffer;
}

std::ostream& operator<<(std::ostream& stream, const DiffText& text) {
    return stream << text.view();
}

} // namespace kelvra
