#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/IsoDate.h"

namespace kelvra {

// The data directory (~/.kelvra-ide, or ~/.kelvra-ide-<profile> under KELVRA_DATA_PROFILE), its
// fixed subdirectories, and the file helpers every store goes through. Stateless: every call
// reads the environment anew.
class DataPaths final {
public:
    DataPaths() = delete;

    // KELVRA_DATA_PROFILE when set and not empty, exactly as given.
    static std::optional<std::string> activeProfile();
    // $HOME, or the passwd entry's home when HOME is unset.
    static std::filesystem::path homeDirectory();

    // Each accessor creates its directory (mode 0700) when missing and narrows it to 0700 when
    // it is wider; a failure to do so shows up later as a failed read or write.
    static std::filesystem::path configDirectory();
    // The data directory a profile would use (none: the unnamed one), without creating it.
    static std::filesystem::path directoryOfProfile(const std::optional<std::string>& profile);
    static std::filesystem::path inspectorDirectory();
    static std::filesystem::path checkpointsDirectory();
    static std::filesystem::path sessionsDirectory();
    static std::filesystem::path usageDirectory();

    // The whole file, or none when it is missing, unreadable, not a regular file or larger
    // than maxBytes (checked before reading).
    static std::optional<std::string> readBounded(const std::filesystem::path& file, std::uint64_t maxBytes);

    // Writes a new file "<dir>/.<name>.<random>.tmp" (0600, flushed to disk) and renames it
    // over the destination, so readers in any process see the old or the new content whole, and
    // concurrent saves from several processes never mix. Throws FileError naming the
    // destination; after a failure the destination is as it was and no temporary file remains.
    // Saves of one path from this process are serialised: one that begins while another runs
    // lands after it.
    static void writeAtomically(std::string_view data, const std::filesystem::path& file);

    // The writer for files in other programs' folders (a repository's .mcp.json, an agent's
    // command folder): as writeAtomically, except that an existing regular file keeps its
    // permission bits and a new one gets the default mode the umask leaves. A link at `file` is
    // replaced, never followed. Flush::byCaller leaves the flush to disk to one
    // flushFileSystemsOf call after a batch of writes (a flush per file costs milliseconds).
    enum class Flush { eachFile, byCaller };
    static void writeKeepingMode(std::string_view data, const std::filesystem::path& file,
                                 Flush flush = Flush::eachFile);
    // Flushes every file system holding one of `files` to disk, once each. Silent on failure.
    static void flushFileSystemsOf(const std::vector<std::string>& files);

    // Puts a complete 0600 file at `file` only when no entry of that name exists (not even a
    // dangling link); false, touching nothing, when one does. The name is claimed empty first,
    // then written as by writeAtomically: a reader sees nothing, an empty file or the whole
    // content. Throws FileError, after removing its claim.
    [[nodiscard]] static bool writeExclusively(std::string_view data, const std::filesystem::path& file);

    // Moves an unreadable store file out of the way as "<name>.unreadable-<unix seconds>" so the
    // next save cannot overwrite it. Returns the new path, or none when the move failed, also when
    // that name is taken (an earlier set-aside of the same second is never replaced).
    static std::optional<std::filesystem::path> setAside(const std::filesystem::path& file, Date now);
    // As setAside, except that a taken name gets "-1", "-2"… appended: for a save that must not
    // replace a file it cannot use. Throws FileError naming `file` when the move fails.
    static std::filesystem::path setAsideUnderFreeName(const std::filesystem::path& file, Date now);

    // Copies the allow-listed KEY=VALUE lines of .env.local into the environment without
    // replacing variables already set. Silent on every failure.
    static void loadLocalEnvFile();

    // The path with the home directory shown as "~", at a path-component boundary only.
    static std::string abbreviatingHome(const std::string& path);

private:
    static std::filesystem::path subdirectory(const char* name);
};

} // namespace kelvra
