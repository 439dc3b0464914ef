#include "LayoutFileProbe.h"

#include "core/DataPaths.h"
#include "core/StoreFile.h"

#include <filesystem>

namespace kelvra::test {

namespace {

constexpr std::chrono::seconds probeSettleTime{10};

} // namespace

void LayoutFileProbe::settle() {
    m_scheduler.advance(probeSettleTime);
    m_model.waitForLayoutWrites();
    std::filesystem::remove(SessionSnapshot::filePath());
}

bool LayoutFileProbe::writtenWithin(std::chrono::milliseconds delay) {
    m_scheduler.advance(delay);
    m_model.waitForLayoutWrites();
    return std::filesystem::exists(SessionSnapshot::filePath());
}

Json LayoutFileProbe::settledFile() {
    if (!writtenWithin(probeSettleTime))
        return nullptr;
    const auto bytes = DataPaths::readBounded(SessionSnapshot::filePath(), 1 << 20);
    std::filesystem::remove(SessionSnapshot::filePath());
    return bytes ? StoreFile::parse(*bytes) : Json();
}

} // namespace kelvra::test
