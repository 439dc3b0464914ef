#pragma once

#include <cstddef>
#include <iterator>

namespace kelvra {

// A window [first, last) over a random-access container. Stands in for std::ranges::subrange,
// which Clang 14 cannot instantiate with libstdc++ 12's headers.
template <std::random_access_iterator Iterator>
class IteratorRange {
public:
    IteratorRange() = default;
    IteratorRange(Iterator first, Iterator last) : m_first(first), m_last(last) {}

    Iterator begin() const { return m_first; }
    Iterator end() const { return m_last; }
    std::size_t size() const { return std::size_t(m_last - m_first); }
    bool empty() const { return m_first == m_last; }
    decltype(auto) operator[](std::size_t index) const { return m_first[std::ptrdiff_t(index)]; }

private:
    Iterator m_first{};
    Iterator m_last{};
};

} // namespace kelvra
