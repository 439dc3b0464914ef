#pragma once

#include <string_view>
#include <vector>

namespace kelvra::LineBreaks {

// The non-empty pieces of UTF-8 text between line breaks: LF, VT, FF, CR, CR LF, NEL (U+0085),
// LINE SEPARATOR (U+2028) and PARAGRAPH SEPARATOR (U+2029).
std::vector<std::string_view> nonEmptyLines(std::string_view text);

} // namespace kelvra::LineBreaks
