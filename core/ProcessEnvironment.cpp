#include "core/ProcessEnvironment.h"

#include <cstring>
#include <unistd.h>

extern char** environ;

namespace kelvra {

std::map<std::string, std::string> currentProcessEnvironment() {
    std::map<std::string, std::string> result;
    if (!environ)
        return result;
    for (char** entry = environ; *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (!equals || equals == *entry)
            continue;
        // The first occurrence wins, as getenv() would see it.
        result.try_emplace(std::string(*entry, std::size_t(equals - *entry)), equals + 1);
    }
    return result;
}

} // namespace kelvra
