#include "FuzzInputs.h"

#include <cstdint>
#include <iterator>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static constexpr void (*kinds[])(std::string_view) = {fuzzTerminal, fuzzCrewMcp, fuzzMemoryMcp,
                                                          fuzzLineServerLimits, fuzzCrewWire};
    kinds[data[0] % std::size(kinds)](std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    return 0;
}
