#include "AI/ModelEnvironment.h"

#include <array>
#include <cstdlib>
#include <string_view>

#include <QByteArray>

namespace kelvra {

std::optional<std::string> ModelEnvironment::value(const char* name) {
    const char* found = std::getenv(name);
    if (!found)
        return std::nullopt;
    return std::string(found);
}

bool ModelEnvironment::isSetAndNotEmpty(const char* name) {
    const auto found = value(name);
    return found && !found->empty();
}

bool ModelEnvironment::truthy(const char* name) {
    const auto found = value(name);
    if (!found)
        return false;
    const std::string lowered = QByteArray::fromStdString(*found).toLower().toStdString();
    constexpr std::array<std::string_view, 4> words{"1", "true", "yes", "on"};
    for (std::string_view word : words)
        if (lowered == word)
            return true;
    return false;
}

} // namespace kelvra
