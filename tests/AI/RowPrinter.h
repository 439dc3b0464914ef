#pragma once

#include <ostream>
#include <string>

namespace kelvra::test {

// Prints a table row as its name, so test names and failures show "RowName", not its bytes.
// A test file brings it into its own namespace with `using test::PrintTo;`.
template <typename Row>
    requires requires(const Row& row) {
        { row.name } -> std::convertible_to<std::string>;
    }
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

} // namespace kelvra::test
