#pragma once

#include <string_view>

namespace kelvra {

// How a branch of the pane tree divides its rectangle: horizontal places its children side by side
// (its length is its width), vertical stacks them (its length is its height).
enum class SplitAxis {
    horizontal,
    vertical,
};

// The raw value the axis is encoded as wherever it is written.
constexpr std::string_view splitAxisRawValue(SplitAxis axis) {
    return axis == SplitAxis::vertical ? "vertical" : "horizontal";
}

} // namespace kelvra
