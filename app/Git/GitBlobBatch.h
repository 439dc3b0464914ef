#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace kelvra {

// The contents "cat-file --batch" printed for a list of blobs: one "<id> blob <size>" line, the
// bytes and a line feed per object, in the order asked. Pure.
class GitBlobBatch final {
public:
    GitBlobBatch() = delete;

    // The `count` contents, viewing into `output`; none when the output is not exactly that
    // many blobs (an object missing or of another type, a size that overruns).
    static std::optional<std::vector<std::string_view>> contents(std::string_view output, std::size_t count);
};

} // namespace kelvra
