#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "Process/ProcessRunner.h"
#include "core/ProcessEnvironment.h"

namespace kelvra::test {

// Writes a file, its folders created.
inline void putFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// The file parsed by python3's own TOML or JSON reader and printed back as compact sorted JSON;
// "error: ..." when the reader refuses it.
inline std::string parsedBack(const std::filesystem::path& file, bool toml) {
    ProcessRunner::Request request;
    request.executable = "/usr/bin/python3";
    const std::string reader = toml ? "import tomllib,json,sys\n"
                                      "try: d=tomllib.load(open(sys.argv[1],'rb'))\n"
                                      "except Exception as e: print('error:',e); sys.exit(0)\n"
                                      "print(json.dumps(d,sort_keys=True,separators=(',',':')))"
                                    : "import json,sys\n"
                                      "try: d=json.load(open(sys.argv[1],'rb'))\n"
                                      "except Exception as e: print('error:',e); sys.exit(0)\n"
                                      "print(json.dumps(d,sort_keys=True,separators=(',',':')))";
    request.arguments = {"-c", reader, file.string()};
    request.directory = "/";
    request.environment = ProcessEnvironment::current();
    std::string out = ProcessRunner::runBlocking(request).standardOutput;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace kelvra::test
