// process_helper <mode> [arguments]: the child side of the process runner's tests.
//   exit N [TEXT]             prints TEXT and a line feed when given, then exits with status N
//   raise SIGNAL              raises the signal (by number)
//   cat                       prints what standard input is ("devnull" or "pipe"), ":", all of
//                             standard input, then ":end"
//   env                       prints its environment, one entry a line, in the order received
//   invalid-utf8              writes invalid UTF-8 to standard output and standard error
//   signals                   prints the blocked signals and the SIGPIPE disposition
//   hang                      prints "hanging" and waits for good
//   stubborn                  ignores SIGTERM, prints "ready" and waits for good
//   stubborn-grandchild FILE  forks a grandchild that ignores SIGTERM and waits for good, writes
//                             the grandchild's pid to FILE, prints "started" and waits for good
//   late-grandchild           forks a grandchild that writes "late" to both streams two seconds
//                             later, prints "early" and exits 0 at once
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

#include "support/ChildSignalState.h"

namespace {

void writeAll(int fd, const std::string& text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const ssize_t count = ::write(fd, text.data() + offset, text.size() - offset);
        if (count <= 0)
            std::_Exit(2);
        offset += std::size_t(count);
    }
}

[[noreturn]] void waitForGood() {
    for (;;)
        ::pause();
}

bool isDevNull(int fd) {
    struct stat descriptor {}, devNull {};
    return ::fstat(fd, &descriptor) == 0 && ::stat("/dev/null", &devNull) == 0 && S_ISCHR(descriptor.st_mode) &&
           descriptor.st_rdev == devNull.st_rdev;
}

int copyInput() {
    std::string text = isDevNull(0) ? "devnull:" : "pipe:";
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(0, buffer, sizeof buffer);
        if (count > 0)
            text.append(buffer, std::size_t(count));
        else if (count == 0)
            break;
        else
            return 2;
    }
    writeAll(1, text + ":end");
    return 0;
}

int printEnvironment() {
    std::string text;
    for (char** entry = environ; *entry; ++entry)
        text += std::string(*entry) + "\n";
    writeAll(1, text);
    return 0;
}

int reportSignals() {
    writeAll(1, kelvra::test::childSignalState() + "\n");
    return 0;
}

// The file appears whole: written beside it, then renamed.
void writeFileAtomically(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file || std::fputs(text.c_str(), file) < 0 || std::fclose(file) != 0 ||
        std::rename(temporary.c_str(), path.c_str()) != 0)
        std::_Exit(2);
}

int stubbornGrandchild(const std::string& pidFile) {
    // Inherited at the fork, so the grandchild never has a moment with the default.
    std::signal(SIGTERM, SIG_IGN);
    const pid_t grandchild = ::fork();
    if (grandchild < 0)
        return 2;
    if (grandchild == 0)
        waitForGood();
    std::signal(SIGTERM, SIG_DFL);
    writeFileAtomically(pidFile, std::to_string(grandchild));
    writeAll(1, "started\n");
    waitForGood();
}

int lateGrandchild() {
    const pid_t grandchild = ::fork();
    if (grandchild < 0)
        return 2;
    if (grandchild == 0) {
        ::sleep(2);
        writeAll(1, "late\n");
        writeAll(2, "late\n");
        std::_Exit(0);
    }
    writeAll(1, "early\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const std::string argument = argc > 2 ? argv[2] : "";
    if (mode == "exit") {
        if (argc > 3)
            writeAll(1, std::string(argv[3]) + "\n");
        return std::atoi(argument.c_str());
    }
    if (mode == "raise") {
        ::raise(std::atoi(argument.c_str()));
        return 3;
    }
    if (mode == "cat")
        return copyInput();
    if (mode == "env")
        return printEnvironment();
    if (mode == "invalid-utf8") {
        writeAll(1, "ok \xff\xfe caf\xc3\xa9 \xc3");
        writeAll(2, "\xc3(");
        return 0;
    }
    if (mode == "signals")
        return reportSignals();
    if (mode == "hang") {
        writeAll(1, "hanging\n");
        waitForGood();
    }
    if (mode == "stubborn") {
        std::signal(SIGTERM, SIG_IGN);
        writeAll(1, "ready\n");
        waitForGood();
    }
    if (mode == "stubborn-grandchild")
        return stubbornGrandchild(argument);
    if (mode == "late-grandchild")
        return lateGrandchild();
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 64;
}
