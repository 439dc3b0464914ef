#include "Persistence/BlockScrollbackStore.h"

#include <nlohmann/json.hpp>

#include "core/PrivateDirectory.h"
#include "core/StoreFile.h"

#include <algorithm>

namespace kelvra {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kFileVersion = 1;

std::string encodeEnvelope(std::vector<Block>::const_iterator first, std::vector<Block>::const_iterator last) {
    Json blocks = Json::array();
    for (auto it = first; it != last; ++it)
        blocks.push_back(toJson(*it));
    return encodeStoreJson(Json{{"version", kFileVersion}, {"blocks", std::move(blocks)}});
}

std::vector<Block> decodeEnvelope(const std::string& bytes) {
    const Json document = StoreFile::parse(bytes);
    const std::int64_t version = JsonRead::integer(document, "version");
    const Json& blocks = JsonRead::required(document, "blocks");
    if (!blocks.is_array())
        throw DecodeError("Expected an array for key \"blocks\".");
    if (version != kFileVersion)
        throw DecodeError("Unsupported scrollback version " + std::to_string(version) + ".");
    std::vector<Block> decoded;
    decoded.reserve(blocks.size());
    for (const Json& block : blocks)
        decoded.push_back(blockFromJson(block));
    return decoded;
}

} // namespace

BlockScrollbackStore::BlockScrollbackStore(fs::path directory, std::int64_t maxFileBytes)
    : m_directory(std::move(directory)), m_maxFileBytes(maxFileBytes) {}

fs::path BlockScrollbackStore::fileFor(const Uuid& paneID) const {
    return m_directory / ("blocks-" + paneID.toString() + ".json");
}

std::vector<Block> BlockScrollbackStore::load(const Uuid& paneID) const {
    auto result = StoreFile::load<std::vector<Block>>(fileFor(paneID), std::uint64_t(std::max<std::int64_t>(0, m_maxFileBytes)),
                                                      decodeEnvelope);
    if (!result.value)
        return {};
    std::vector<Block> kept;
    for (Block& block : *result.value) {
        if (block.status.isRunning() || !block.finishedAt)
            continue;
        block.isRestored = true;
        kept.push_back(std::move(block));
    }
    if (kept.size() > kMaxBlocks)
        kept.erase(kept.begin(), kept.end() - std::ptrdiff_t(kMaxBlocks));
    return kept;
}

std::optional<std::string> BlockScrollbackStore::encodedFile(const std::vector<Block>& blocks) const {
    std::vector<Block> finished;
    std::copy_if(blocks.begin(), blocks.end(), std::back_inserter(finished),
                 [](const Block& block) { return !block.status.isRunning(); });
    if (finished.size() > kMaxBlocks)
        finished.erase(finished.begin(), finished.end() - std::ptrdiff_t(kMaxBlocks));
    if (finished.empty())
        return std::nullopt;

    auto first = finished.cbegin();
    std::string bytes = encodeEnvelope(first, finished.cend());
    while (std::int64_t(bytes.size()) > m_maxFileBytes) {
        const auto remaining = finished.cend() - first;
        if (remaining < 2)
            return std::nullopt; // one block alone is over the cap: keep the earlier file
        first += std::max<std::ptrdiff_t>(1, remaining / 4);
        bytes = encodeEnvelope(first, finished.cend());
    }
    return bytes;
}

void BlockScrollbackStore::save(const Uuid& paneID, const std::vector<Block>& blocks) const {
    const bool anyFinished =
        std::any_of(blocks.begin(), blocks.end(), [](const Block& block) { return !block.status.isRunning(); });
    if (!anyFinished) {
        remove(paneID);
        return;
    }
    const auto bytes = encodedFile(blocks);
    if (!bytes)
        return;
    try {
        PrivateDirectory::create(m_directory);
        DataPaths::writeAtomically(*bytes, fileFor(paneID));
    } catch (const std::exception&) {
        // The previous file, if any, stays; scrollback is best effort.
    }
}

void BlockScrollbackStore::remove(const Uuid& paneID) const {
    std::error_code ec;
    fs::remove(fileFor(paneID), ec);
}

void BlockScrollbackStore::pruneOrphans(const std::set<Uuid>& keeping) const {
    std::error_code ec;
    fs::directory_iterator entries(m_directory, ec);
    if (ec)
        return;
    for (const auto& entry : entries) {
        const std::string stem = entry.path().stem().string();
        if (!stem.starts_with("blocks-"))
            continue;
        const auto paneID = Uuid::parse(std::string_view(stem).substr(7));
        if (!paneID || keeping.contains(*paneID))
            continue;
        fs::remove(entry.path(), ec);
    }
}

} // namespace kelvra
