#pragma once

#include <filesystem>
#include <string>

namespace kelvra::OwnedFile {

// What sits at a path that an ownership manifest may cover.
enum class State {
    absent,   // no entry at all: free to write
    text,     // a readable UTF-8 file
    unusable, // something that cannot be read as UTF-8 text: never ours to replace
};

struct Current {
    State state = State::absent;
    std::string text;
};

Current read(const std::filesystem::path& path);

} // namespace kelvra::OwnedFile
