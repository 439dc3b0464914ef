#pragma once

#include <string>

namespace kelvra {

// The system clipboard as the pane actions write it: cleared, then plain text. Does nothing
// without a GUI application (command-line runs of the model).
void writePlainPasteboard(const std::string& text);

} // namespace kelvra
