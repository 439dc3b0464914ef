#pragma once

#include <filesystem>
#include <string>

namespace kelvra::test {

// A fresh directory under the system's temporary folder, removed with its contents on destruction.
class TempDir final {
public:
    explicit TempDir(const std::string& prefix = "kelvra-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // Writes a file below the directory (parents created) and returns its path.
    std::filesystem::path write(const std::filesystem::path& relative, const std::string& content) const;

private:
    std::filesystem::path m_path;
};

std::string readFile(const std::filesystem::path& file);

// Sets an environment variable for the life of the object, then restores the old value.
class ScopedEnv final {
public:
    ScopedEnv(const char* name, const char* value); // value null: unset
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    bool m_hadValue = false;
    std::string m_oldValue;
};

} // namespace kelvra::test
