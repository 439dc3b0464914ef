#include "Git/GitBlobBatch.h"

#include <charconv>

namespace kelvra {

std::optional<std::vector<std::string_view>> GitBlobBatch::contents(std::string_view output, std::size_t count) {
    constexpr std::string_view kType = " blob ";
    std::vector<std::string_view> blobs;
    blobs.reserve(count);
    while (blobs.size() < count) {
        const std::size_t lineEnd = output.find('\n');
        if (lineEnd == std::string_view::npos)
            return std::nullopt;
        const std::string_view header = output.substr(0, lineEnd);
        const std::size_t type = header.find(kType);
        if (type == std::string_view::npos || type != header.find(' '))
            return std::nullopt;
        const std::string_view sizeText = header.substr(type + kType.size());
        std::size_t size = 0;
        const auto parsed = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
        if (parsed.ec != std::errc() || parsed.ptr != sizeText.data() + sizeText.size())
            return std::nullopt;
        output.remove_prefix(lineEnd + 1);
        if (output.size() < size + 1 || output[size] != '\n')
            return std::nullopt;
        blobs.push_back(output.substr(0, size));
        output.remove_prefix(size + 1);
    }
    if (!output.empty())
        return std::nullopt;
    return blobs;
}

} // namespace kelvra
