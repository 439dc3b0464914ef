#include "crew-kit/CrewVersion.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && (!std::strcmp(argv[1], "--version") || !std::strcmp(argv[1], "-v") ||
                     !std::strcmp(argv[1], "version"))) {
        std::printf("%s %s\n", kelvra::crew::kToolName, kelvra::crew::kToolVersion);
        return 0;
    }
    std::fprintf(stderr, "usage: kelvra-crew --version\n");
    return 64;
}
