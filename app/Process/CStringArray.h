#pragma once

#include <string>
#include <vector>

namespace kelvra {

// A null-terminated array of C strings for execve's argv and envp, pointing into strings it owns.
// Built before a fork or spawn, so that the child takes it without allocating.
class CStringArray final {
public:
    explicit CStringArray(std::vector<std::string> strings);
    // argv for running executable: its path as the program name, then the arguments.
    static CStringArray commandLine(const std::string& executable, const std::vector<std::string>& arguments);
    CStringArray(const CStringArray&) = delete;
    CStringArray& operator=(const CStringArray&) = delete;

    char* const* data() const { return m_pointers.data(); }

private:
    std::vector<std::string> m_strings;
    std::vector<char*> m_pointers;
};

} // namespace kelvra
