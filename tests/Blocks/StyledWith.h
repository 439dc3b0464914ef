#pragma once

#include "Terminal/StyledText.h"

#include <functional>

namespace kelvra::test {

// The default text style with one change made to it.
inline TextStyle styled(const std::function<void(TextStyle&)>& change) {
    TextStyle style;
    change(style);
    return style;
}

} // namespace kelvra::test
