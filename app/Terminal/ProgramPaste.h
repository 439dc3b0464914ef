#pragma once

#include <string>
#include <string_view>

namespace kelvra {

// The forms of text handed to the program in a terminal pane on the user's behalf.
class ProgramPaste final {
public:
    // Outside text (issue bodies, model output) as plain lines: CR LF and a lone CR become LF, and
    // every other C0 control but LF and TAB goes, so it can neither end a bracketed paste early,
    // press Return in the middle, nor send keys of its own.
    static std::string plainText(std::string_view text);
    // The same, appended to `out`: a paste is cleaned straight into the buffer handed over.
    static void appendPlainText(std::string& out, std::string_view text);
    // Each LF as ESC CR, which an agent's editor takes as a new line instead of a submit.
    static std::string withAgentLineBreaks(std::string_view text);
};

} // namespace kelvra
