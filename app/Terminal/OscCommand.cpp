#include "Terminal/OscCommand.h"

#include "core/Base64.h"
#include "core/Utf8.h"

#include <QUrl>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kelvra::OscCommand {

namespace {

bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool isValidUtf8(std::string_view bytes) {
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return true;
    return toValidUtf8(bytes) == bytes;
}

} // namespace

std::optional<Split> split(std::string_view payload) {
    const std::size_t separator = payload.find(';');
    const std::string_view number = payload.substr(0, separator);
    if (number.empty() || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    Split result;
    const auto parsed = std::from_chars(number.data(), number.data() + number.size(), result.number);
    if (parsed.ec != std::errc())
        return std::nullopt;
    if (separator != std::string_view::npos)
        result.argument = payload.substr(separator + 1);
    return result;
}

std::vector<std::string_view> pieces(std::string_view text, char separator, std::size_t maxPieces) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (true) {
        if (maxPieces != 0 && result.size() + 1 == maxPieces) {
            result.push_back(text.substr(start));
            break;
        }
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            result.push_back(text.substr(start));
            break;
        }
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

std::optional<std::string> fileURLPath(std::string_view url) {
    const QUrl parsed(QString::fromUtf8(url.data(), qsizetype(url.size())), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("file"))
        return std::nullopt;
    const QString path = parsed.path(QUrl::FullyDecoded);
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

std::optional<std::string> decodeClipboardPayload(std::string_view data) {
    std::string compact;
    compact.reserve(data.size() + 3);
    for (const char c : data)
        if (!isWhitespace(c))
            compact.push_back(c);
    if (compact.empty() || compact == "?")
        return std::nullopt;
    while (compact.size() % 4 != 0)
        compact.push_back('=');
    auto decoded = Base64::decodeStrict(compact);
    if (!decoded || !isValidUtf8(*decoded))
        return std::nullopt;
    return decoded;
}

std::optional<std::string> decodeCommandReport(std::string_view argument) {
    const auto parts = pieces(argument, ';', 2);
    if (parts.size() != 2 || parts[0] != "E")
        return std::nullopt;
    auto decoded = Base64::decodeStrict(parts[1]);
    if (!decoded || decoded->empty() || !isValidUtf8(*decoded))
        return std::nullopt;
    return decoded;
}

std::int32_t exitCode(std::optional<std::string_view> field) {
    if (!field || field->empty())
        return 0;
    std::int32_t value = 0;
    const char* begin = field->data();
    const char* end = begin + field->size();
    if (*begin == '+') // a sign Foundation's integer parser accepts too
        ++begin;
    const auto parsed = std::from_chars(begin, end, value);
    if (parsed.ec != std::errc() || parsed.ptr != end)
        return 0;
    return value;
}

std::string colorString(const Color& color) {
    const auto channel = [](double value) {
        return unsigned(std::lround(std::clamp(value, 0.0, 1.0) * 65535.0));
    };
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "rgb:%04x/%04x/%04x", channel(color.red), channel(color.green),
                  channel(color.blue));
    return buffer.data();
}

std::string capped(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return std::string(text);
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

} // namespace kelvra::OscCommand
