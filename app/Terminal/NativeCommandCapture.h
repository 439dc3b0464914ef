#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

// Recovers the command line of a native-terminal pane, whose shell sends no marks: on Return it
// reads the command back from the screen, starting where the user began to type, and it tells
// a programmatic command (text written in one piece with its line end). Pure functions over
// UTF-8 text; columns count characters (code points).
class NativeCommandCapture final {
public:
    NativeCommandCapture() = delete;

    // Where the current command line began, taken at its first keystroke.
    struct Anchor final {
        int row = 0;
        int column = 0;          // never negative
        std::string promptPrefix; // the first `column` characters of that row: the prompt shown

        bool operator==(const Anchor&) const = default;
    };

    // The command typed since the anchor, ending on the cursor's row; wrapped rows are joined
    // without separator. The prompt is looked up again when the screen scrolled since.
    static std::optional<std::string> extract(const std::vector<std::string>& rows, const Anchor& anchor,
                                              int cursorRow);

    // The input trimmed, when it is more than one character and ends with CR or LF.
    static std::optional<std::string> programmaticCommand(std::string_view input);
};

} // namespace kelvra
