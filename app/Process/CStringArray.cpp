#include "Process/CStringArray.h"

namespace kelvra {

CStringArray::CStringArray(std::vector<std::string> strings) : m_strings(std::move(strings)) {
    m_pointers.reserve(m_strings.size() + 1);
    for (std::string& text : m_strings)
        m_pointers.push_back(text.data());
    m_pointers.push_back(nullptr);
}

CStringArray CStringArray::commandLine(const std::string& executable, const std::vector<std::string>& arguments) {
    std::vector<std::string> strings;
    strings.reserve(arguments.size() + 1);
    strings.push_back(executable);
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    return CStringArray(std::move(strings));
}

} // namespace kelvra
