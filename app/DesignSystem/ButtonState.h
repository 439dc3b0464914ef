#pragma once

#include <QString>

namespace kelvra {

// What a button style draws from, with hover, press and active as amounts from 0 to 1 so the
// same maths serves a settled button (0 or 1) and one mid-animation.
struct ButtonState final {
    double hover = 0;
    double press = 0;
    double active = 0;
    bool enabled = true;
};

// A button's label: a short text, a symbol icon (see SymbolIcon), or a symbol leading a text.
struct ButtonLabel final {
    QString text;
    QString symbol;
};

} // namespace kelvra
