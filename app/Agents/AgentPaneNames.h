#pragma once

#include <array>
#include <random>
#include <set>
#include <string>
#include <string_view>

namespace kelvra {

// The pool of callsigns that agent panes are named from, and the draw of one pane name. Pure;
// the random generator is the caller's (every caller in the product uses the system one).
class AgentPaneNames final {
public:
    AgentPaneNames() = delete;

    static const std::array<std::string_view, 54>& names();

    // A pool name not in `existing` (exact comparison) after at most eight draws; when every
    // draw collides, a pool name followed by a blank and a number from 2 to 999, unchecked.
    template <class Random>
    static std::string generate(const std::set<std::string>& existing, Random& random);
    // The same with the system's random generator.
    static std::string generate(const std::set<std::string>& existing);

private:
    template <class Random>
    static std::string_view draw(Random& random) {
        std::uniform_int_distribution<std::size_t> index(0, names().size() - 1);
        return names()[index(random)];
    }
};

template <class Random>
std::string AgentPaneNames::generate(const std::set<std::string>& existing, Random& random) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name(draw(random));
        if (!existing.contains(name))
            return name;
    }
    std::string name(draw(random));
    std::uniform_int_distribution<int> number(2, 999);
    return name + " " + std::to_string(number(random));
}

} // namespace kelvra
