#pragma once

#include <string>

namespace kelvra {

// The system clipboard as the application writes text to it: cleared, then plain text. Does
// nothing without a GUI application (command-line runs of the models).
void writeToSystemClipboard(const std::string& text);

} // namespace kelvra
