#pragma once

#include <QTextCharFormat>

#include "Terminal/StyledText.h"

namespace kelvra {

// Drawing attributes of a styled run against a theme, for text views.
namespace StyledTextFormat {

// Colour, font, underline and strikethrough of the whole run; the background only when
// `includeBackground` is set and the run has one.
QTextCharFormat attributed(const StyledRun& run, const Theme& theme, double fontSize, bool includeBackground);

} // namespace StyledTextFormat
} // namespace kelvra
