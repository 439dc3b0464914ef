#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kelvra {

// Where snapshots and restores keep their temporary index files: a folder per process under
// "kelvra-checkpoints" in the user's runtime directory, or in the data directory's "tmp" when
// there is no runtime directory of this user's own. Never in a folder others may write to: a
// swapped index there would decide what a restore writes into the working tree. Stateless;
// every call reads the environment anew.
class CheckpointTempDirectory final {
public:
    CheckpointTempDirectory() = delete;

    // "$XDG_RUNTIME_DIR/kelvra-checkpoints" when XDG_RUNTIME_DIR is a real 0700 directory of
    // this user, else "<data directory>/tmp/kelvra-checkpoints". Not created here.
    static std::filesystem::path parentDirectory();
    // The parent directory's subfolder named by this process's id.
    static std::filesystem::path processDirectory();

    struct Prepared {
        std::optional<std::filesystem::path> directory; // the process directory, ready for use
        std::string error;                              // why it is not, otherwise
    };
    // Creates the missing levels with mode 0700 and accepts each level only as a real
    // directory (not a link) owned by this user; a wider mode of one is narrowed to 0700.
    static Prepared prepare();

    // Whether `folder` is a real directory (not a link) owned by this user.
    static bool isOwnRealDirectory(const std::filesystem::path& folder);
};

} // namespace kelvra
