#pragma once

namespace kelvra::crew {

inline constexpr const char* kToolName = "kelvra-crew";
inline constexpr const char* kToolVersion = "1.1.0";

} // namespace kelvra::crew
