#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

// The dotted numeric version of a build or a release tag (1.4.2, v1.4.2). Trailing zero
// components are dropped when a value is made, so 1.2, 1.2.0 and v1.2.0.0 are one value.
class ReleaseVersion final {
public:
    // Keeps the list after dropping trailing zeros while two or more components remain.
    explicit ReleaseVersion(std::vector<std::int64_t> components);
    // Reads UTF-8 text; nothing when it is not a version. Blanks around it and one leading "v"
    // or "V" are allowed; each dot-separated piece must start with ASCII digits (what follows
    // them in the piece is ignored: 3-beta and 3rc1 are 3).
    static std::optional<ReleaseVersion> parse(std::string_view text);

    const std::vector<std::int64_t>& components() const { return m_components; }
    // The components joined by ".".
    std::string description() const;

    // Component by component, a missing one counting as 0.
    friend bool operator<(const ReleaseVersion& a, const ReleaseVersion& b);
    friend bool operator>(const ReleaseVersion& a, const ReleaseVersion& b) { return b < a; }
    friend bool operator<=(const ReleaseVersion& a, const ReleaseVersion& b) { return !(b < a); }
    friend bool operator>=(const ReleaseVersion& a, const ReleaseVersion& b) { return !(a < b); }
    friend bool operator==(const ReleaseVersion& a, const ReleaseVersion& b) {
        return a.m_components == b.m_components;
    }

private:
    std::vector<std::int64_t> m_components;
};

} // namespace kelvra

template <> struct std::hash<kelvra::ReleaseVersion> {
    // The number of components, then each in order.
    std::size_t operator()(const kelvra::ReleaseVersion& version) const noexcept;
};
