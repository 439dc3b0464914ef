#pragma once

#include <filesystem>
#include <string_view>

#include "core/FileDescriptor.h"

namespace kelvra {

// Rewrites working-tree files of a restore in place, where that leaves the same file that
// checkout-index would make: a regular file with one link, the user's own, with the permission
// bits checkout-index would create it with, reached through real folders only, and open nowhere
// else. checkout-index unlinks and creates every file it writes, which on a file system that
// discards freed blocks at once costs milliseconds per file; rewriting keeps the blocks.
// Everything the writer declines is left untouched for checkout-index. Made by a restore for
// its one top level; plain file-system calls, safe on any one thread.
class CheckpointInPlaceWriter final {
public:
    explicit CheckpointInPlaceWriter(const std::filesystem::path& toplevel);

    // Whether the file at `path` ('/'-separated, relative to the top level) looks rewritable
    // for a target of git mode `mode` ("100644" or "100755"). write checks again.
    bool accepts(std::string_view path, std::string_view mode) const;
    // Rewrites the file with `content`. False when it was declined or failed part way; the
    // caller then leaves the file to checkout-index, which replaces whatever is there.
    bool write(std::string_view path, std::string_view mode, std::string_view content) const;

private:
    // The folder holding `path`'s last component, opened without following any link, and that
    // component; closed when a folder on the way is missing or not a real folder.
    FileDescriptor openParent(std::string_view path, std::string_view& name) const;

    FileDescriptor m_toplevel;
    int m_umask = -1; // -1 when unknown: nothing is accepted
};

} // namespace kelvra
