#pragma once

#include <string>

namespace kelvra {

// The container of an isolated workspace, shared by all its terminal panes.
struct IsolationSpec final {
    std::string containerName; // "kelvra-iso-" and 12 lower-case hex digits
    std::string profile;       // as chosen; sanitised again when used
    std::string hostFolder;    // mounted at "/workspace"

    bool operator==(const IsolationSpec&) const = default;
};

} // namespace kelvra
