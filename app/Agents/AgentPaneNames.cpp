#include "Agents/AgentPaneNames.h"

namespace kelvra {

const std::array<std::string_view, 54>& AgentPaneNames::names() {
    static constexpr std::array<std::string_view, 54> pool{
        "Aria",  "Aiden",  "Bella", "Caleb",  "Chloe",  "Declan", "Elena",  "Emery",   "Ethan", "Everly", "Ezra",
        "Felix", "Finn",   "Harper", "Hazel", "Hudson", "Ivy",    "Jade",   "Jasper",  "Jude",  "Kai",    "Kian",
        "Layla", "Leo",    "Levi",  "Liam",   "Luca",   "Luna",   "Maeve",  "Mason",   "Mia",   "Milo",   "Nash",
        "Noah",  "Nora",   "Nova",  "Owen",   "Phoenix", "Quinn", "Remy",   "Riley",   "River", "Roman",  "Rory",
        "Ruby",  "Sage",   "Sawyer", "Silas", "Stella", "Theo",   "Wren",   "Zara",    "Zion",  "Zoe",
    };
    return pool;
}

std::string AgentPaneNames::generate(const std::set<std::string>& existing) {
    // The system's entropy source, so names do not repeat in the same order across launches.
    std::random_device random;
    return generate(existing, random);
}

} // namespace kelvra
