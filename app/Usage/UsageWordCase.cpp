#include "Usage/UsageWordCase.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/Utf8.h"

namespace kelvra::UsageWordCase {

namespace {

std::string utf8Of(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace

std::string capitalized(std::string_view word) {
    const auto text = icu::UnicodeString::fromUTF8(toValidUtf8(word));
    if (text.isEmpty())
        return {};
    const auto firstLength = text.moveIndex32(0, 1);
    icu::UnicodeString first(text, 0, firstLength);
    icu::UnicodeString rest(text, firstLength);
    first.toUpper(icu::Locale::getRoot());
    rest.toLower(icu::Locale::getRoot());
    return utf8Of(first) + utf8Of(rest);
}

std::string capitalizedWords(std::string_view text, char separator) {
    std::string words;
    for (std::size_t start = 0; start <= text.size();) {
        auto end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start) {
            if (!words.empty())
                words += ' ';
            words += capitalized(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

std::string lowerCased(std::string_view text) {
    auto unicode = icu::UnicodeString::fromUTF8(toValidUtf8(text));
    unicode.toLower(icu::Locale::getRoot());
    return utf8Of(unicode);
}

} // namespace kelvra::UsageWordCase
