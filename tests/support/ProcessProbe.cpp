#include "ProcessProbe.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <termios.h>
#include <unistd.h>

namespace kelvra::test {

namespace {

bool processEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return true;
    const std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = content.rfind(')');
    return close != std::string::npos && close + 2 < content.size() && content[close + 2] == 'Z';
}

} // namespace

bool processEndsSoon(pid_t pid) {
    for (int i = 0; i < 500; ++i) {
        if (processEnded(pid))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool programHoldsTerminal(int masterFD, pid_t shellPID) {
    const pid_t foreground = ::tcgetpgrp(masterFD);
    termios modes{};
    return foreground > 0 && foreground != shellPID && ::tcgetattr(masterFD, &modes) == 0 && (modes.c_lflag & ISIG) != 0;
}

} // namespace kelvra::test
