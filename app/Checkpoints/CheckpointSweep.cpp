#include "Checkpoints/CheckpointSweep.h"

#include <chrono>

#include <sys/stat.h>
#include <unistd.h>

#include "Checkpoints/CheckpointIndexFile.h"
#include "Checkpoints/CheckpointTempDirectory.h"

namespace kelvra {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds kTempLeftoverAge{3600};
constexpr std::chrono::seconds kOrphanIndexAge{2592000};

std::chrono::system_clock::time_point modificationTime(const struct stat& info) {
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

bool olderThan(const struct stat& info, std::chrono::seconds limit) {
    return std::chrono::system_clock::now() - modificationTime(info) > limit;
}

void sweepTemporaryIndexes(const fs::path& parent, const fs::path& own) {
    if (!CheckpointTempDirectory::isOwnRealDirectory(parent))
        return;
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(parent, ec)) {
        struct stat info {};
        if (item.path() == own || ::lstat(item.path().c_str(), &info) != 0 || info.st_uid != ::geteuid() ||
            !olderThan(info, kTempLeftoverAge))
            continue;
        std::error_code removal;
        if (S_ISDIR(info.st_mode))
            fs::remove_all(item.path(), removal);
        else
            fs::remove(item.path(), removal);
    }
}

void sweepOrphanedIndexes(const fs::path& storeDirectory) {
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(storeDirectory, ec)) {
        if (item.path().extension() != ".json")
            continue;
        const auto index = CheckpointIndexFile::peek(item.path());
        std::error_code probe;
        if (!index || fs::exists(index->repoPath, probe) || probe)
            continue;
        struct stat info {};
        if (::lstat(item.path().c_str(), &info) == 0 && olderThan(info, kOrphanIndexAge))
            fs::remove(item.path(), probe);
    }
}

} // namespace

void CheckpointSweep::run(const fs::path& storeDirectory, const fs::path& tempParent, const fs::path& ownTempDirectory) {
    sweepTemporaryIndexes(tempParent, ownTempDirectory);
    sweepOrphanedIndexes(storeDirectory);
}

} // namespace kelvra
