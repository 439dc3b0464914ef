#pragma once

#include <string>
#include <string_view>

namespace kelvra::TOMLRender {

// The inside of a TOML basic string: backslash and double quote escaped, CR as \r, other control
// characters and DEL as \uXXXX; line feeds and tabs stay literal when `literalNewlines` (the
// inside of a """ string), else \n and \t. Three quotes in a row are escaped one by one, so a
// multi-line string closes only where it should.
std::string escaped(std::string_view text, bool literalNewlines);

} // namespace kelvra::TOMLRender
