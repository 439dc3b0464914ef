#include "MCP/MCPConnector.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

TEST(MCPConnectorTest, CatalogueOrderAndKeys) {
    std::vector<std::string> ids;
    for (const auto& connector : MCPConnector::catalog())
        ids.push_back(connector.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"github", "vercel", "notion", "convex", "sentry", "stripe",
                                             "supabase", "linear", "playwright", "context7"}));
    for (const auto& connector : MCPConnector::catalog())
        EXPECT_EQ(connector.apiKey.has_value(), connector.id == "context7") << connector.id;
    EXPECT_EQ(MCPConnector::catalog().back().apiKey->header, "CONTEXT7_API_KEY");
}

TEST(MCPConnectorTest, LookupIsExact) {
    EXPECT_EQ(MCPConnector::connector("github")->name, "GitHub");
    EXPECT_FALSE(MCPConnector::connector("GitHub"));
    EXPECT_FALSE(MCPConnector::connector("gitlab"));
}

TEST(MCPConnectorTest, KeyVariableNames) {
    MCPConnector connector = *MCPConnector::connector("context7");
    EXPECT_EQ(connector.keyEnvVar(), "KELVRA_MCP_CONTEXT7_KEY");
    connector.id = "my-server.beta";
    EXPECT_EQ(connector.keyEnvVar(), "KELVRA_MCP_MY_SERVER_BETA_KEY");
    connector.id = "caf\xc3\xa9";
    EXPECT_EQ(connector.keyEnvVar(), "KELVRA_MCP_CAF\xc3\x89_KEY");
}

TEST(MCPConnectorTest, EqualityCoversEveryField) {
    const MCPConnector convex = *MCPConnector::connector("convex");
    MCPConnector changed = convex;
    changed.brandColor = 0xEE342E;
    EXPECT_NE(changed, convex);
    changed = convex;
    std::get<MCPStdioTransport>(changed.transport).args.back() = "stop";
    EXPECT_NE(changed, convex);
}

} // namespace
} // namespace kelvra
