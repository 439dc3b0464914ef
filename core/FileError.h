#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace kelvra {

// A failed file operation; the message names the operation, the path and the system's reason.
class FileError final : public std::runtime_error {
public:
    FileError(std::string operation, std::filesystem::path path, int errorNumber);

    const std::filesystem::path& path() const { return m_path; }
    int errorNumber() const { return m_errorNumber; }

private:
    std::filesystem::path m_path;
    int m_errorNumber;
};

} // namespace kelvra
