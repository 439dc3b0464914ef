#include "Terminal/TerminalQueryResponder.h"

namespace kelvra {

namespace {

bool isExactly(std::span<const std::int64_t> params, std::int64_t value) {
    return params.size() == 1 && params[0] == value;
}

bool isEmptyOrZero(std::span<const std::int64_t> params) { return params.empty() || isExactly(params, 0); }

} // namespace

std::optional<std::string> TerminalQueryResponder::reply(std::span<const std::int64_t> params,
                                                         std::string_view intermediates, char32_t final,
                                                         bool isPrivate,
                                                         const std::function<CursorPosition()>& cursor) {
    if (isPrivate)
        return std::nullopt;
    if (final == U'n' && intermediates.empty()) {
        if (isExactly(params, 5))
            return std::string(kStatusReply);
        if (isExactly(params, 6)) {
            const CursorPosition position = cursor ? cursor() : CursorPosition{};
            return "\x1b[" + std::to_string(position.row) + ";" + std::to_string(position.column) + "R";
        }
        return std::nullopt;
    }
    if (final == U'c' && isEmptyOrZero(params)) {
        if (intermediates.empty())
            return std::string(kPrimaryAttributesReply);
        if (intermediates == ">")
            return std::string(kSecondaryAttributesReply);
    }
    return std::nullopt;
}

} // namespace kelvra
