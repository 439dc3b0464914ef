#pragma once

#include <chrono>
#include <functional>

namespace kelvra::test {

// Spins the event loop until done() holds; false when the limit ran out first. The limit only
// keeps a broken test from hanging; nothing asserts on how long a wait took.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30));

} // namespace kelvra::test
