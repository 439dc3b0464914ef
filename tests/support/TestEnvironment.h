#pragma once

#include <filesystem>

namespace kelvra::test {

// Points HOME and the XDG folders at a private temporary home, and clears variables that would
// leak the developer's setup into a test (every KELVRA_* and GIT_* variable, the language-model
// keys). QT_QPA_PLATFORM is set to offscreen. Called by both test mains before any test.
//
// Several tests share one process (ctest runs a program once per test suite), so each test gets
// its own fresh home, and the environment, working folder and umask it changed are put back
// when it ends: a test sees exactly what the one before it saw.
void isolateProcessEnvironment();

// The private home of the running test.
const std::filesystem::path& testHome();

} // namespace kelvra::test
