#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kelvra::bench {

// A child process started for a benchmark, with pipes on its standard input and output (standard
// error goes to /dev/null so a chatty peer costs nothing). The destructor closes the input and
// reaps the child, killing it when it does not end on its own.
class BenchProcess final {
public:
    // Throws std::runtime_error when the program cannot be started. An empty `environment`
    // passes none; `cwd` empty keeps the caller's.
    BenchProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                 const std::filesystem::path& cwd = {});
    ~BenchProcess();
    BenchProcess(const BenchProcess&) = delete;
    BenchProcess& operator=(const BenchProcess&) = delete;

    pid_t pid() const { return m_pid; }
    void write(const std::string& bytes);
    void closeInput();
    // Asks the child to end (SIGTERM); the destructor still reaps it.
    void terminate();
    // Everything up to and including the first line feed; throws on end of output or time-out.
    std::string readLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Reads the output to its end and waits for the exit; the exit status, or -1 for a signal.
    int finish(std::string* output = nullptr);

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_pending;
};

// Runs a program to its end; its exit status, or -1 when it died of a signal.
int runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
               std::string* output = nullptr);

// This process's environment as "NAME=value" entries, for passing on to children.
std::vector<std::string> currentEnvironment();

// Whether `program` is found on PATH (or is an executable path).
bool hasProgram(const std::string& program);

// A private temporary folder, removed with everything in it when the object goes.
class BenchTempDir final {
public:
    explicit BenchTempDir(const std::string& prefix);
    ~BenchTempDir();
    BenchTempDir(const BenchTempDir&) = delete;
    BenchTempDir& operator=(const BenchTempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Points HOME at a private folder named after `name` and this process, once per process, and
// clears KELVRA_DATA_PROFILE, so the stores a benchmark creates land in a data directory of their
// own.
void useScratchHome(const std::string& name);

// The p-th percentile (0..100) of the samples, by nearest rank; sorts them.
double percentile(std::vector<double>& samples, double p);

} // namespace kelvra::bench
