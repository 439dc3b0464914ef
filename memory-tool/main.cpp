#include "core/DataPaths.h"
#include "memory-kit/MemoryToolEntry.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    kelvra::memory::MemoryToolEntry::Context context;
    for (int i = 1; i < argc; ++i)
        context.arguments.emplace_back(argv[i]);
    std::error_code ec;
    context.cwd = std::filesystem::current_path(ec);
    if (ec)
        context.cwd = "/";
    context.home = kelvra::DataPaths::homeDirectory();
    context.environment = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    return kelvra::memory::MemoryToolEntry::run(context, std::cin, std::cout, std::cerr);
}
