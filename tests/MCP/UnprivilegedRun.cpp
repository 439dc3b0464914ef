#include "UnprivilegedRun.h"

#include "support/GitRepoFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace kelvra::test {

bool runsUnprivileged() {
    if (::geteuid() != 0)
        return true;
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    // The child makes its own temporary home: the parent's is private to root.
    const auto result = runProgram({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                    std::filesystem::read_symlink("/proc/self/exe").string(),
                                    std::string("--gtest_filter=") + test.test_suite_name() + "." + test.name()},
                                   "/");
    if (result.status != 0 || result.output.find("[  PASSED  ] 1 test.") == std::string::npos)
        ADD_FAILURE() << "the test failed as an unprivileged user (exit " << result.status << "):\n" << result.output;
    return false;
}

} // namespace kelvra::test
