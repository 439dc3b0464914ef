#include "memory-kit/MemoryVersion.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--root") || !std::strcmp(argv[i], "--sessions")) {
            ++i; // the next argument is the option's value, whatever it looks like
            continue;
        }
        if (!std::strcmp(argv[i], "--version")) {
            std::printf("%s %s\n", kelvra::memory::kToolName, kelvra::memory::kToolVersion);
            return 0;
        }
    }
    return 0;
}
