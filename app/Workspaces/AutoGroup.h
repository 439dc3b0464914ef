#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

// The pure rules behind automatic project groups: a workspace opened in a project directory joins
// a group named after that directory, coloured from the directory's path. The application model
// calls them when a workspace with an origin directory and no group is added, restored or launched.
namespace AutoGroup {

struct Resolution final {
    std::string projectName;
    int colorIndex = 0;

    bool operator==(const Resolution&) const = default;
};

// The group a directory stands for: its last path component, coloured by the whole path once
// trailing slashes are trimmed. None for the empty path, "/", the home path itself (compared as
// given, untrimmed) or a path whose last component is empty.
std::optional<Resolution> resolve(std::string_view path, std::string_view homePath);

// A djb2 hash of the text's UTF-8 bytes onto the palette green, yellow, blue, magenta, cyan
// (palette indices 2 to 6), so one directory always gets the same colour.
int auraColorIndex(std::string_view text);

// `base`, or "base · n" for the smallest n from 2 that is not among `existing` (case-sensitive).
std::string uniqueName(const std::string& base, const std::vector<std::string>& existing);

} // namespace AutoGroup
} // namespace kelvra
