#pragma once

#include <filesystem>

namespace kelvra::test {

// Points HOME, the XDG folders and TMPDIR-independent state at a private temporary home for the
// whole test process, and clears variables that would leak the developer's setup into a test
// (every KELVRA_* and GIT_* variable, the language-model keys). QT_QPA_PLATFORM is set to
// offscreen. Called by both test mains before any test, so what a test sets later stays.
void isolateProcessEnvironment();

// The private home made by isolateProcessEnvironment.
const std::filesystem::path& testHome();

} // namespace kelvra::test
