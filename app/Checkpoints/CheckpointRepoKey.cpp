#include "Checkpoints/CheckpointRepoKey.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/Sha256.h"

namespace kelvra {

namespace {

// Full Unicode lower-casing first, as some letters outside ASCII lower-case into it (the Kelvin
// sign becomes "k"); then only the key alphabet stays.
std::string filteredSlug(std::string_view text, std::size_t limit) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string lowered;
    unicode.toUTF8String(lowered);
    std::string slug;
    for (const char c : lowered) {
        if (slug.size() == limit)
            break;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
            slug.push_back(c);
    }
    return slug;
}

// The last component with path-string semantics: trailing slashes do not count, and "/" is
// its own last component.
std::string_view lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    if (path == "/")
        return path;
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string CheckpointRepoKey::key(std::string_view toplevel, const std::optional<std::string>& profile) {
    std::string slug = filteredSlug(lastComponent(toplevel), 40);
    if (slug.empty())
        slug = "repo";
    std::string key = slug + "-" + Sha256::hex(toplevel).substr(0, 12);
    if (profile) {
        const std::string profileSlug = filteredSlug(*profile, 16);
        if (!profileSlug.empty())
            key += "-" + profileSlug;
    }
    return key;
}

} // namespace kelvra
