#pragma once

#include "Memory/ClaudeContextProbe.h"
#include "support/TestEnvironment.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace kelvra::test {

// Sets a file's modification (and access) time, to the nanosecond.
inline bool setModified(const std::filesystem::path& file, Date when) {
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    const struct timespec times[2] = {{nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000},
                                      {nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000}};
    return ::utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
}

// Claude Code's transcript of `folder` under the test's home (~/.claude), one reply counting
// `tokens` input tokens, last modified at `modified`.
inline void writeClaudeTranscript(const std::string& folder, std::int64_t tokens, Date modified) {
    const auto dir = testHome() / ".claude" / "projects" / ClaudeContextProbe::projectDirectoryName(folder);
    std::filesystem::create_directories(dir);
    const nlohmann::json line = {
        {"message", {{"model", "claude-x"}, {"usage", {{"input_tokens", tokens}, {"output_tokens", 1}}}}}};
    std::ofstream(dir / "t.jsonl") << line.dump() << "\n";
    setModified(dir / "t.jsonl", modified);
}

} // namespace kelvra::test
