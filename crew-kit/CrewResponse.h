#pragma once

#include <optional>
#include <string>

namespace kelvra::crew {

// One answer line on the crew socket. The optional fields are filled only by the answer to
// "hello"; an absent `recognized` is not the same as false.
struct CrewResponse final {
    bool ok = false;
    std::string text;
    std::optional<bool> recognized;
    std::optional<std::string> name;
    std::optional<std::string> role;
    std::optional<std::string> instructions;

    static CrewResponse success(std::string text);
    static CrewResponse failure(std::string text);

    bool operator==(const CrewResponse&) const = default;
};

} // namespace kelvra::crew
