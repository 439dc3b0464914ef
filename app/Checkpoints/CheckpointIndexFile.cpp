#include "Checkpoints/CheckpointIndexFile.h"

#include "core/PrivateDirectory.h"

namespace kelvra {

std::filesystem::path CheckpointIndexFile::path(const std::filesystem::path& storeDirectory,
                                                const std::string& repoKey) {
    return storeDirectory / (repoKey + ".json");
}

StoreFile::LoadResult<CheckpointRepoIndex> CheckpointIndexFile::load(const std::filesystem::path& file) {
    return StoreFile::load<CheckpointRepoIndex>(file, kMaxBytes, &CheckpointRepoIndex::decode);
}

std::optional<CheckpointRepoIndex> CheckpointIndexFile::peek(const std::filesystem::path& file) {
    const auto bytes = DataPaths::readBounded(file, kMaxBytes);
    if (!bytes)
        return std::nullopt;
    try {
        return CheckpointRepoIndex::decode(*bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool CheckpointIndexFile::save(const std::filesystem::path& storeDirectory, const std::string& repoKey,
                               const CheckpointRepoIndex& index) {
    try {
        PrivateDirectory::create(storeDirectory);
        DataPaths::writeAtomically(index.encode(), path(storeDirectory, repoKey));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace kelvra
