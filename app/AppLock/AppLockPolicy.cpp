#include "AppLock/AppLockPolicy.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

namespace kelvra::AppLockPolicy {

namespace {

std::size_t graphemeCount(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), std::int32_t(text.size())));
    if (U_FAILURE(status) || !breaks)
        return std::size_t(unicode.countChar32());
    breaks->setText(unicode);
    std::size_t count = 0;
    for (std::int32_t end = breaks->next(); end != icu::BreakIterator::DONE; end = breaks->next())
        ++count;
    return count;
}

} // namespace

std::optional<std::string> validatePassword(std::string_view password) {
    if (graphemeCount(password) >= minimumLength)
        return std::nullopt;
    return "Password must be at least " + std::to_string(minimumLength) + " characters.";
}

} // namespace kelvra::AppLockPolicy
