#include "AI/CharacterCut.h"

#include <cstdint>
#include <memory>

#include <unicode/ubrk.h>
#include <unicode/utext.h>

namespace kelvra {

namespace {

struct CharacterIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

struct UTextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

} // namespace

std::string_view CharacterCut::prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    // One iterator per thread: opening one loads the break rules, far dearer than a walk.
    thread_local std::unique_ptr<UBreakIterator, CharacterIteratorCloser> iterator;
    UErrorCode status = U_ZERO_ERROR;
    if (!iterator)
        iterator.reset(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
    // ICU reads UTF-8 in place and on demand: only the bytes up to the cut are looked at.
    std::unique_ptr<UText, UTextCloser> utext(
        utext_openUTF8(nullptr, text.data(), std::int64_t(text.size()), &status));
    if (U_FAILURE(status) || !iterator)
        return text.substr(0, limit); // not reached with ICU's built-in rules
    ubrk_setUText(iterator.get(), utext.get(), &status);
    std::int32_t end = ubrk_first(iterator.get());
    for (std::size_t counted = 0; counted < limit && end != UBRK_DONE; ++counted)
        end = ubrk_next(iterator.get());
    ubrk_setText(iterator.get(), nullptr, 0, &status);
    if (end == UBRK_DONE)
        return text;
    return text.substr(0, std::size_t(end));
}

} // namespace kelvra
