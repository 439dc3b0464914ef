#include "core/FileError.h"

#include <cstring>

namespace kelvra {

FileError::FileError(std::string operation, std::filesystem::path path, int errorNumber)
    : std::runtime_error("Could not " + operation + " " + path.string() + ": " + std::strerror(errorNumber)),
      m_path(std::move(path)), m_errorNumber(errorNumber) {}

} // namespace kelvra
