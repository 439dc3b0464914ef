#include <csignal>
#include <iostream>

#include "core/ProcessEnvironment.h"
#include "crew-kit/CrewToolEntry.h"

int main(int argc, char** argv) {
    // A client that goes away mid-reply must not kill the MCP server with a signal; the failed
    // write is simply dropped.
    std::signal(SIGPIPE, SIG_IGN);
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return kelvra::crew::CrewToolEntry::run(arguments, kelvra::ProcessEnvironment::current().variables(), std::cin,
                                            std::cout, std::cerr);
}
