#pragma once

// The kinds of outside input the fuzz target feeds; FuzzEntry.cpp picks one by the input's first
// byte and hands it the rest.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string_view>

inline void require(bool condition) {
    if (!condition)
        std::abort();
}

// An arbitrary length for the next read, from 1 to 301 bytes, so that messages and escape
// sequences are cut everywhere.
inline std::size_t readLength(std::size_t remaining, unsigned salt) {
    return std::min<std::size_t>(remaining, 1 + (salt * 2654435761u >> 7) % 301);
}

// Output of a program in a terminal pane.
void fuzzTerminal(std::string_view bytes);
// Standard input of kelvra-crew mcp, of kelvra-memory-mcp, and of the line server under small
// limits.
void fuzzCrewMcp(std::string_view bytes);
void fuzzMemoryMcp(std::string_view bytes);
void fuzzLineServerLimits(std::string_view bytes);
// Lines on the crew socket, either way.
void fuzzCrewWire(std::string_view bytes);
