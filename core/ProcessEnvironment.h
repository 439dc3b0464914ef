#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvra {

// A child process's environment, built by whoever starts the child: from this process's
// environment or from nothing, changed variable by variable, then handed over as the
// "NAME=value" entries execve takes. The one way the application builds a child's environment
// (the process runner, git and gh, terminal panes). A plain value; not thread-safe, except for
// the static functions, which any thread may call.
class ProcessEnvironment final {
public:
    using Variables = std::map<std::string, std::string>;

    // No variables at all.
    ProcessEnvironment() = default;
    explicit ProcessEnvironment(Variables variables);

    // This process's environment as it is now, with the changes made for children (below) over
    // it. An entry without "=" or with an empty name is skipped; of two entries with one name the
    // first wins, as getenv() sees it.
    static ProcessEnvironment current();

    // Changes what current() gives from now on, leaving this process's own environment alone:
    // setenv at run time would race the threads that read environ while they build a child's
    // environment, and can crash them. `value` none hides an inherited variable.
    static void setForChildren(const std::string& name, std::optional<std::string> value);

    ProcessEnvironment& set(const std::string& name, std::string value);
    ProcessEnvironment& unset(const std::string& name);
    // Sets every one of the variables, replacing the values already there.
    ProcessEnvironment& apply(const Variables& variables);

    const Variables& variables() const& { return m_variables; }
    Variables variables() && { return std::move(m_variables); }

    // The "NAME=value" entries in name order, for execve's envp. Throws std::invalid_argument
    // naming the variable when a name is empty or holds "=" or NUL, or a value holds NUL: the
    // child would see another variable, or a value cut short.
    std::vector<std::string> entries() const;

private:
    Variables m_variables;
};

} // namespace kelvra
