#pragma once

#include <string_view>

namespace kelvra::crew::CrewTokens {

// Whether a presented pane token equals the issued one. Takes the same time whatever the
// position of the first differing byte, so a peer cannot guess a token byte by byte.
bool matches(std::string_view issued, std::string_view presented);

} // namespace kelvra::crew::CrewTokens
