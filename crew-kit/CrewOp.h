#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kelvra::crew {

// The operations a crew client may ask of the application. The raw value is what travels in a
// request's "op"; receivers keep unknown names as text and answer them themselves.
enum class CrewOp { hello, whoami, list, send, read, inbox, spawn, interrupt, dismiss };

namespace CrewOps {

inline constexpr std::array<CrewOp, 9> allCases{CrewOp::hello, CrewOp::whoami,    CrewOp::list,
                                                CrewOp::send,  CrewOp::read,      CrewOp::inbox,
                                                CrewOp::spawn, CrewOp::interrupt, CrewOp::dismiss};

std::string_view rawValue(CrewOp op);
// Exact, case-sensitive match of a raw value.
std::optional<CrewOp> fromRawValue(std::string_view raw);
// Operations without lasting effect, which a client may send a second time after a failed try.
bool isSafeToRepeat(CrewOp op);

} // namespace CrewOps
} // namespace kelvra::crew
