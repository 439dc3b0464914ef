#pragma once

#include <filesystem>
#include <string>

#include "core/OrderedJobQueue.h"

namespace kelvra {

// Writes store files on one background thread, in the order they were handed in, so a caller on
// the main thread never waits for the disk. A write handed in while an earlier one of the same
// file still waits replaces it: only the newest content matters. Each write goes through
// DataPaths::writeAtomically; failures are silent (the previous file stays).
class OrderedFileWriter final {
public:
    void write(std::filesystem::path file, std::string bytes);
    // Returns once everything handed in before the call is on disk.
    void waitUntilWritten() { m_queue.waitUntilDone(); }

private:
    OrderedJobQueue m_queue; // its destructor writes what is still queued
};

} // namespace kelvra
