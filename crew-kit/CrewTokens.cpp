#include "crew-kit/CrewTokens.h"

#include <algorithm>

namespace kelvra::crew::CrewTokens {

bool matches(std::string_view issued, std::string_view presented) {
    // An empty issued token would let an empty presentation through.
    if (issued.empty())
        return false;
    unsigned char difference = issued.size() == presented.size() ? 0 : 1;
    const std::size_t length = std::max(issued.size(), presented.size());
    for (std::size_t i = 0; i < length; ++i) {
        const auto a = static_cast<unsigned char>(i < issued.size() ? issued[i] : 0);
        const auto b = static_cast<unsigned char>(i < presented.size() ? presented[i] : 0);
        difference |= static_cast<unsigned char>(a ^ b);
    }
    return difference == 0;
}

} // namespace kelvra::crew::CrewTokens
