#pragma once

#include <cstdint>
#include <memory>

#include "Terminal/GridEngine.h"

namespace kelvra {

// The grid engine of a new session: the built-in emulator for `builtin`; libghostty-vt for
// `automatic` and `ghostty`, falling back to the built-in emulator, silently and for good, when
// the library cannot create its objects.
std::unique_ptr<GridEngine> makeGridEngine(TerminalEnginePreference preference, std::int64_t columns = 80,
                                           std::int64_t rows = 24);

} // namespace kelvra
