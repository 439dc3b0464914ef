#include "support/HostileRequests.h"
#include "support/PipedChild.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using kelvra::test::PipedChild;
using kelvra::test::TempDir;

namespace {

struct HostileLineCase {
    const char* name;
    std::string (*line)();
    std::string reply;
};

void PrintTo(const HostileLineCase& row, std::ostream* out) {
    *out << row.name;
}

class HostileLine : public ::testing::TestWithParam<HostileLineCase> {};

// The built program: the line is answered, the next request too, and the line was never held
// whole.
TEST_P(HostileLine, IsAnsweredWithAnErrorAndServingGoesOn) {
    TempDir home("memory-home");
    PipedChild server(
        {KELVRA_MEMORY_MCP_BINARY},
        {"HOME=" + home.path().string(), "KELVRA_MEMORY_ROOT=" + (home.path() / "memory").string()});
    server.write(GetParam().line() + "\n{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}\n");
    EXPECT_EQ(server.readLine(), GetParam().reply);
    EXPECT_EQ(server.readLine(), R"({"id":2,"jsonrpc":"2.0","result":{}})");
    EXPECT_LT(server.peakResidentKiB(), 64 * 1024);
    const auto finished = server.finish();
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    MemoryToolProgram, HostileLine,
    ::testing::Values(
        HostileLineCase{"Nested200000Deep", [] { return kelvra::test::deeplyNestedRequest(200000); },
                        R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        HostileLineCase{
            "Line64MiB", [] { return kelvra::test::oversizedRequest(64 << 20); },
            R"({"error":{"code":-32700,"message":"Parse error: message longer than 4194304 bytes"},"id":null,"jsonrpc":"2.0"})"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
