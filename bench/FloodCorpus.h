#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

namespace kelvra::bench {

// Writes `file` as the lines line(0), line(1), ... until it holds exactly `bytes` bytes (the last
// line cut to fit): the output a program floods a terminal with.
template <class Line> void writeFloodFile(const std::filesystem::path& file, std::size_t bytes, Line line) {
    std::ofstream out(file, std::ios::binary);
    std::size_t written = 0;
    for (std::size_t i = 0; written < bytes; ++i) {
        std::string text = line(i);
        if (written + text.size() > bytes)
            text.resize(bytes - written);
        out << text;
        written += text.size();
    }
}

} // namespace kelvra::bench
