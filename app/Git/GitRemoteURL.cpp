#include "Git/GitRemoteURL.h"

#include "Git/GitText.h"

namespace kelvra::GitRemoteURL {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

std::optional<std::string> web(std::string_view remote) {
    std::string_view text = GitText::trimmed(remote);
    if (text.empty())
        return std::nullopt;
    if (text.size() >= 4 && text.substr(text.size() - 4) == ".git")
        text.remove_suffix(4);

    if (startsWith(text, "http://") || startsWith(text, "https://")) {
        const auto authorityStart = text.find("://") + 3;
        const auto slash = text.find('/', authorityStart);
        const auto authority =
            text.substr(authorityStart,
                        slash == std::string_view::npos ? std::string_view::npos : slash - authorityStart);
        const auto at = authority.rfind('@');
        if (at == std::string_view::npos)
            return std::string(text);
        return std::string(text.substr(0, authorityStart)) +
               std::string(text.substr(authorityStart + at + 1));
    }
    if (startsWith(text, "ssh://")) {
        std::string_view rest = text.substr(6);
        if (const auto at = rest.find('@'); at != std::string_view::npos)
            rest.remove_prefix(at + 1);
        return "https://" + std::string(rest);
    }
    const auto at = text.find('@');
    const auto colon = text.find(':');
    if (at == std::string_view::npos || colon == std::string_view::npos || colon < at)
        return std::nullopt;
    return "https://" + std::string(text.substr(at + 1, colon - at - 1)) + "/" +
           std::string(text.substr(colon + 1));
}

} // namespace kelvra::GitRemoteURL
