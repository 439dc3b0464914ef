#include "core/ProcessEnvironment.h"

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include <unistd.h> // environ

namespace kelvra {

namespace {

// The text with each NUL shown as "\0", so that a message can carry it whole.
std::string shown(std::string_view text) {
    std::string result;
    for (const char c : text)
        result += c == '\0' ? std::string_view("\\0") : std::string_view(&c, 1);
    return result;
}

// The changes setForChildren made, applied by current() over environ.
struct ChildChanges final {
    std::mutex lock;
    std::map<std::string, std::optional<std::string>> values;
};

ChildChanges& childChanges() {
    static ChildChanges changes;
    return changes;
}

} // namespace

ProcessEnvironment::ProcessEnvironment(Variables variables) : m_variables(std::move(variables)) {}

ProcessEnvironment ProcessEnvironment::current() {
    ProcessEnvironment result;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (!equals || equals == *entry)
            continue;
        result.m_variables.try_emplace(std::string(*entry, std::size_t(equals - *entry)), equals + 1);
    }
    ChildChanges& changes = childChanges();
    const std::lock_guard guard(changes.lock);
    for (const auto& [name, value] : changes.values) {
        if (value)
            result.set(name, *value);
        else
            result.unset(name);
    }
    return result;
}

void ProcessEnvironment::setForChildren(const std::string& name, std::optional<std::string> value) {
    ChildChanges& changes = childChanges();
    const std::lock_guard guard(changes.lock);
    changes.values.insert_or_assign(name, std::move(value));
}

ProcessEnvironment& ProcessEnvironment::set(const std::string& name, std::string value) {
    m_variables.insert_or_assign(name, std::move(value));
    return *this;
}

ProcessEnvironment& ProcessEnvironment::unset(const std::string& name) {
    m_variables.erase(name);
    return *this;
}

ProcessEnvironment& ProcessEnvironment::apply(const Variables& variables) {
    for (const auto& [name, value] : variables)
        set(name, value);
    return *this;
}

std::vector<std::string> ProcessEnvironment::entries() const {
    std::vector<std::string> result;
    result.reserve(m_variables.size());
    for (const auto& [name, value] : m_variables) {
        if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string::npos)
            throw std::invalid_argument("The environment variable name \"" + shown(name) + "\" is not valid.");
        if (value.find('\0') != std::string::npos)
            throw std::invalid_argument("The value of the environment variable " + name +
                                        " holds a NUL character.");
        result.push_back(name + "=" + value);
    }
    return result;
}

} // namespace kelvra
