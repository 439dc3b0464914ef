#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kelvra {

// Folders only their owner may enter: the data directory, its subfolders and the memory stores
// hold tokens, transcripts and what agents saw. Stateless; both tools and the app use it.
class PrivateDirectory final {
public:
    PrivateDirectory() = delete;

    // Creates `folder` and its missing parents, each with mode 0700. Folders that exist keep
    // their mode, since a parent may be a user's project. Throws FileError naming the folder
    // that could not be made.
    static void create(const std::filesystem::path& folder);

    // create, then narrows `folder` itself to 0700 when its mode is anything else. Only for
    // folders this program owns outright (the data directory and its subfolders), never for a
    // folder a user chose. A folder of another user is left alone. Throws FileError.
    static void createOwned(const std::filesystem::path& folder);

    // $XDG_RUNTIME_DIR when it is this user's own 0700 directory (not a link); none otherwise.
    static std::optional<std::filesystem::path> ownRuntimeDirectory();
    // One level of a private folder chain in a place other users may write to: made 0700 when
    // missing, then accepted only as this user's real directory (never a link), narrowed to 0700
    // when wider. Returns the reason when it is not usable.
    static std::optional<std::string> prepareOwnedLevel(const std::filesystem::path& folder);
};

} // namespace kelvra
