#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kelvra::bench {

// A generated repository for the benchmarks that need a large real one: `files` files under
// dir_N/sub_M/, one commit holding them all and then `commits` - 1 commits that each change one
// or two files, imported with git fast-import. Made on first use under the temporary folder,
// keyed by name and version, with `prepare` run once on the fresh work tree; later runs start at
// once. Change the version when a generator or its `prepare` changes.
class LargeGitRepository final {
public:
    LargeGitRepository() = delete;

    static std::filesystem::path make(const std::string& name, const std::string& version, std::size_t files,
                                      std::size_t commits,
                                      const std::function<void(const std::filesystem::path&)>& prepare);

    static std::string filePath(std::size_t index);
    static std::string fileContent(std::size_t index, std::size_t version);

    // Runs git in the repository; throws when it fails.
    static void git(const std::filesystem::path& repo, std::vector<std::string> arguments,
                    std::string* output = nullptr);
};

} // namespace kelvra::bench
