#pragma once

#include <string_view>

namespace kelvra {

// Writes all of `data` to the descriptor, going on after interrupted and partial writes.
// Returns 0, or the errno of the write that failed (EIO when a write took nothing).
int writeFully(int fd, std::string_view data);

} // namespace kelvra
