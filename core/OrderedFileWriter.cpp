#include "core/OrderedFileWriter.h"

#include "core/DataPaths.h"

#include <exception>
#include <utility>

namespace kelvra {

void OrderedFileWriter::write(std::filesystem::path file, std::string bytes) {
    std::string key = file.string();
    m_queue.submit(std::move(key), [file = std::move(file), bytes = std::move(bytes)] {
        try {
            DataPaths::writeAtomically(bytes, file);
        } catch (const std::exception&) {
        }
    });
}

} // namespace kelvra
