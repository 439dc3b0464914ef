#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace kelvra::RawValues {

// Helpers for enumerations whose cases run 0, 1, 2... and are stored as text: `names` lists the
// raw value of each case in case order.

// The case whose raw value equals `raw` exactly (case-sensitive, no trimming), or none.
template <class Enum, std::size_t N>
std::optional<Enum> find(const std::array<std::string_view, N>& names, std::string_view raw) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == raw)
            return Enum(i);
    return std::nullopt;
}

// Every case in order.
template <class Enum, std::size_t N> constexpr std::array<Enum, N> allCases() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Enum, N>{Enum(I)...};
    }
    (std::make_index_sequence<N>());
}

} // namespace kelvra::RawValues
