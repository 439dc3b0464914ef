// pty_helper <mode> [argument]: the child side of the pseudo-terminal tests.
//   exit N            exits with status N
//   raise SIGNAL      raises the signal (by number) with the disposition it started with
//   fds               prints "FDS" and the open descriptors, ascending
//   signals           prints the blocked signals and the SIGPIPE disposition
//   winsize           prints "SIZE rows columns xpixels ypixels"
//   session           prints "SESSION", then "leader" when it leads its session, "foreground"
//                     when its group is the terminal's foreground group and "controlling" when
//                     standard input is its controlling terminal
//   flood BYTES       writes BYTES bytes of numbered lines ("%09d\n"), then exits 0
//   ignore-hup        ignores SIGHUP, forks a child that does the same, prints "READY <pid>"
//                     and waits for good
//   record FILE [raw] [paste] [alt] [mouse] [bar] [banner]
//                     switches the terminal to raw mode, asks for bracketed paste, the
//                     alternate screen, SGR mouse button reports and a blinking bar cursor,
//                     and shows "recorder ready" and a 240-character ruler (something worth
//                     journaling), each as named;
//                     creates FILE.ready; then appends every
//                     byte it reads to FILE at once, until its input ends
//   screen TEXT       a full-screen program: switches to the alternate screen and shows TEXT;
//                     redraws the screen with each line it reads; "quit" leaves the alternate
//                     screen and exits 0
#include <dirent.h>
#include <fcntl.h>
#include <termios.h>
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

int reportSession() {
    std::string line = "SESSION";
    if (::getsid(0) == ::getpid())
        line += " leader";
    if (::tcgetpgrp(0) == ::getpgrp())
        line += " foreground";
    // Answered only for a process's controlling terminal.
    pid_t session = 0;
    if (::ioctl(0, TIOCGSID, &session) == 0 && session == ::getsid(0))
        line += " controlling";
    writeAll(line + "\n");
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

int record(int argc, char** argv) {
    if (argc < 3)
        return 64;
    const std::string file = argv[2];
    const std::set<std::string> modes(argv + 3, argv + argc);
    if (modes.contains("raw")) {
        termios settings{};
        if (::tcgetattr(0, &settings) != 0)
            return 2;
        ::cfmakeraw(&settings);
        if (::tcsetattr(0, TCSANOW, &settings) != 0)
            return 2;
    }
    if (modes.contains("paste"))
        writeAll("\x1b[?2004h");
    if (modes.contains("alt"))
        writeAll("\x1b[?1049h");
    if (modes.contains("mouse"))
        writeAll("\x1b[?1000h\x1b[?1006h"); // button reports in the SGR form
    if (modes.contains("bar"))
        writeAll("\x1b[5 q"); // a blinking bar cursor
    if (modes.contains("banner")) {
        std::string banner = "recorder ready ";
        for (int i = 0; i < 24; ++i)
            banner += "0123456789";
        writeAll(banner);
    }
    const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int ready = ::open((file + ".ready").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (out < 0 || ready < 0)
        return 2;
    ::close(ready);
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(0, buffer, sizeof buffer);
        if (count <= 0)
            return 0;
        if (::write(out, buffer, std::size_t(count)) != count)
            return 2;
    }
}

int fullScreen(const char* text) {
    writeAll(std::string("\x1b[?1049h\x1b[H\x1b[2J") + text);
    std::string line;
    char byte = 0;
    while (::read(0, &byte, 1) == 1) {
        if (byte != '\n' && byte != '\r') {
            line += byte;
            continue;
        }
        if (line == "quit")
            break;
        if (!line.empty())
            writeAll("\x1b[H\x1b[2J" + line);
        line.clear();
    }
    writeAll("\x1b[?1049l");
    return 0;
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
    if (mode == "session")
        return reportSession();
    if (mode == "flood")
        return flood(std::atoll(argument));
    if (mode == "ignore-hup")
        ignoreHangUp();
    if (mode == "record")
        return record(argc, argv);
    if (mode == "screen")
        return fullScreen(argument);
    return 64;
}
