#pragma once

namespace kelvra::memory {

inline constexpr const char* kToolName = "kelvra-memory-mcp";
inline constexpr const char* kToolVersion = "1.1.0";

} // namespace kelvra::memory
