#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

// Splits a command line the way the user typed it into a pane: blanks, tabs and line feeds
// separate words outside quotes, single and double quotes group and are dropped. Knows nothing
// else of shell syntax (no escapes, expansion, comments or operators); an unterminated quote
// takes the rest of the line. A CR LF pair is one character and separates nothing.
std::vector<std::string> shellWords(std::string_view line);

} // namespace kelvra
