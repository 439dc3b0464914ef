#pragma once

#include <filesystem>

namespace kelvra::test {

// Points HOME, the XDG folders and TMPDIR-independent state at a private temporary home for the
// whole test process, and clears variables that would leak the developer's setup into a test
// (KELVRA_DATA_PROFILE, the language-model keys). Called by both test mains before any test.
void isolateProcessEnvironment();

// The private home made by isolateProcessEnvironment.
const std::filesystem::path& testHome();

} // namespace kelvra::test
