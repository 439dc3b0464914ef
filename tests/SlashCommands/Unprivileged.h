#pragma once

#include "support/GitRepoFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include <unistd.h>

namespace kelvra::test {

// Root reads every file, so a test about unreadable files runs its body as "nobody". Called
// first in such a test: as root it runs this very test again in a child under setpriv, checks that
// the child passed and returns true (the caller then returns); as any other user it returns false
// and the body runs here.
inline bool rerunUnprivileged() {
    if (::geteuid() != 0)
        return false;
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        ADD_FAILURE() << "cannot find this test program";
        return true;
    }
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    const auto child = runProgram({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                   std::string(self, std::size_t(length)), "--gtest_filter=" + filter},
                                  "/");
    EXPECT_EQ(child.status, 0) << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
    return true;
}

} // namespace kelvra::test
