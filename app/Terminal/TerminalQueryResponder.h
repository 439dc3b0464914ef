#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelvra {

// The answers every pane gives to a program's questions about the terminal: status (DSR 5),
// cursor position (DSR 6) and device attributes (DA1, DA2). Pure: the session asks it for the
// reply to one CSI sequence and writes the reply itself.
class TerminalQueryResponder final {
public:
    TerminalQueryResponder() = delete;

    struct CursorPosition final {
        std::int64_t row = 1; // 1-based
        std::int64_t column = 1;
    };

    static constexpr std::string_view kStatusReply = "\x1b[0n";
    static constexpr std::string_view kPrimaryAttributesReply = "\x1b[?62;22c";
    static constexpr std::string_view kSecondaryAttributesReply = "\x1b[>0;276;0c";

    // The reply bytes, or none when the sequence is not a query answered here (it then goes on
    // to the screen). `cursor` is asked only for a cursor-position report.
    static std::optional<std::string> reply(std::span<const std::int64_t> params, std::string_view intermediates,
                                            char32_t final, bool isPrivate,
                                            const std::function<CursorPosition()>& cursor);
};

} // namespace kelvra
