#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra::test {

// A real program started with pipes on its standard input, output and error, for tests that
// talk to it line by line or hand it all its input and collect what it wrote. A child the test
// did not finish is killed and reaped on destruction.
class PipedChild final {
public:
    struct Finished {
        int status = -1; // the exit code, -1 when a signal ended it
        std::string out;
        std::string err;
    };

    // argv[0] is the program's path; the child's environment is exactly `environment`.
    PipedChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
    ~PipedChild();
    PipedChild(const PipedChild&) = delete;
    PipedChild& operator=(const PipedChild&) = delete;

    // Writes every byte to the child's standard input, waiting while the pipe is full. Throws
    // when the child stopped reading.
    void write(std::string_view bytes);
    // The next line of standard output without its line feed; none when the output ends first.
    std::optional<std::string> readLine();
    // The peak resident set size of the running child (VmHWM), in KiB.
    long peakResidentKiB() const;
    // Closes standard input, reads both outputs to their end and reaps the child.
    Finished finish();

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_outRead; // standard output read ahead of the next line
};

} // namespace kelvra::test
