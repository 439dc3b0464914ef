#pragma once

#include <optional>
#include <string>

namespace kelvra {

// One candidate of a completion menu: what it shows and what replaces the completed word.
struct CompletionItem {
    enum class Kind { command, builtin, directory, file };

    std::string display;     // directories end in "/"
    std::string replacement; // shell-escaped where it names a file
    Kind kind = Kind::file;
    std::optional<std::string> detail; // commands: the search-path folder they were found in

    // "bin", "builtin", "dir" or "file", then ":" display ":" replacement.
    std::string id() const;
    bool operator==(const CompletionItem&) const = default;
};

} // namespace kelvra
