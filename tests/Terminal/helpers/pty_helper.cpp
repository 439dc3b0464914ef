// pty_helper <mode> [argument]: the child side of the pseudo-terminal tests.
//   exit N            exits with status N
//   raise SIGNAL      raises the signal (by number) with the disposition it started with
//   fds               prints "FDS" and the open descriptors, ascending
//   signals           prints the blocked signals and the SIGPIPE disposition
//   winsize           prints "SIZE rows columns xpixels ypixels"
//   flood BYTES       writes BYTES bytes of numbered lines ("%09d\n"), then exits 0
//   ignore-hup        ignores SIGHUP, forks a child that does the same, prints "READY <pid>"
//                     and waits for good
#include <dirent.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include "support/ChildSignalState.h"

namespace {

void writeAll(const std::string& text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const ssize_t count = ::write(1, text.data() + offset, text.size() - offset);
        if (count <= 0)
            std::_Exit(2);
        offset += std::size_t(count);
    }
}

int listDescriptors() {
    DIR* directory = ::opendir("/proc/self/fd");
    if (!directory)
        return 2;
    const int own = ::dirfd(directory);
    std::set<int> fds;
    while (dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != own)
            fds.insert(fd);
    }
    ::closedir(directory);
    std::string line = "FDS";
    for (int fd : fds)
        line += " " + std::to_string(fd);
    writeAll(line + "\n");
    return 0;
}

int reportSignals() {
    writeAll(kelvra::test::childSignalState() + "\n");
    return 0;
}

int reportWindowSize() {
    winsize size{};
    if (::ioctl(0, TIOCGWINSZ, &size) != 0)
        return 2;
    writeAll("SIZE " + std::to_string(size.ws_row) + " " + std::to_string(size.ws_col) + " " +
             std::to_string(size.ws_xpixel) + " " + std::to_string(size.ws_ypixel) + "\n");
    return 0;
}

int flood(long long bytes) {
    std::string buffer;
    char line[24];
    long long number = 0;
    while (bytes > 0) {
        std::snprintf(line, sizeof line, "%09lld\n", number++);
        const std::size_t take = std::size_t(std::min<long long>(bytes, 10));
        buffer.append(line, take);
        bytes -= take;
        if (buffer.size() >= 1 << 16) {
            writeAll(buffer);
            buffer.clear();
        }
    }
    writeAll(buffer);
    return 0;
}

[[noreturn]] void ignoreHangUp() {
    std::signal(SIGHUP, SIG_IGN);
    const pid_t child = ::fork();
    if (child == 0)
        for (;;)
            ::pause();
    writeAll("READY " + std::to_string(child) + "\n");
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 64;
    const std::string mode = argv[1];
    const char* argument = argc > 2 ? argv[2] : "0";
    if (mode == "exit")
        return std::atoi(argument);
    if (mode == "raise") {
        ::raise(std::atoi(argument));
        return 99;
    }
    if (mode == "fds")
        return listDescriptors();
    if (mode == "signals")
        return reportSignals();
    if (mode == "winsize")
        return reportWindowSize();
    if (mode == "flood")
        return flood(std::atoll(argument));
    if (mode == "ignore-hup")
        ignoreHangUp();
    return 64;
}
