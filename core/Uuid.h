#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvra {

// A 128-bit identifier. Written in the canonical 8-4-4-4-12 form with upper-case digits; read in
// either case.
class Uuid final {
public:
    Uuid() = default; // the nil UUID

    // A random version-4 UUID. Identity only: secrets use Random::secureBytes instead.
    static Uuid random();
    static std::optional<Uuid> parse(std::string_view text);

    std::string toString() const;
    bool isNull() const;
    const std::array<std::uint8_t, 16>& bytes() const { return m_bytes; }

    auto operator<=>(const Uuid&) const = default;

private:
    std::array<std::uint8_t, 16> m_bytes{};
};

} // namespace kelvra

template <>
struct std::hash<kelvra::Uuid> {
    std::size_t operator()(const kelvra::Uuid& uuid) const noexcept;
};
