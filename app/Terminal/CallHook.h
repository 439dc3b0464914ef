#pragma once

#include <utility>

namespace kelvra {

// Calls a hook (a std::function member its owner may leave unset) with `args`; an unset hook does
// nothing. Every optional hook of the terminal types is called through here.
template <typename Hook, typename... Args>
void callHook(const Hook& hook, Args&&... args) {
    if (hook)
        hook(std::forward<Args>(args)...);
}

} // namespace kelvra
