#pragma once

#include <string>
#include <string_view>

namespace kelvra {

// Wraps text in single quotes for a POSIX shell; an embedded quote becomes '\''.
std::string shellSingleQuote(std::string_view text);

// The quoting every insertion of a file name into a shell line goes through (completion, "@"
// mentions, dropped files). Each form reaches an interactive bash or zsh as exactly one unchanged
// word: "!" never triggers history expansion, and a name holding a control character (a line
// feed, an escape, U+0080 to U+009F) or bytes that are not UTF-8 is written as $'...' with those
// bytes as \xHH, because a line editor takes raw control bytes as keys (a raw line feed would run
// the rest as a second command).
namespace ShellQuote {

// Backslash before every blank and shell-special character; the $'...' form for the names above.
std::string escape(std::string_view text);
// Drops each backslash that is not itself escaped and keeps the character after it; a backslash
// at the very end stays.
std::string unescape(std::string_view text);
// In double quotes with \, ", $ and ` escaped and each "!" as '!' outside them; the $'...' form
// for the names above.
std::string doubleQuoted(std::string_view text);
// Whether the text holds a control character or bytes that are not UTF-8 (see above).
bool hasUnprintable(std::string_view text);

} // namespace ShellQuote
} // namespace kelvra
