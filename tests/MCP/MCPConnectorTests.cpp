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

struct FieldChange {
    const char* name;
    const char* connector;
    void (*change)(MCPConnector&);
};

class MCPConnectorEquality : public ::testing::TestWithParam<FieldChange> {};

MCPStdioTransport& stdio(MCPConnector& connector) {
    return std::get<MCPStdioTransport>(connector.transport);
}

TEST_P(MCPConnectorEquality, EqualityCoversEveryField) {
    const MCPConnector original = *MCPConnector::connector(GetParam().connector);
    MCPConnector changed = original;
    EXPECT_EQ(changed, original);
    GetParam().change(changed);
    EXPECT_NE(changed, original);
    EXPECT_NE(original, changed);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, MCPConnectorEquality,
    ::testing::Values(
        FieldChange{"Id", "convex", [](MCPConnector& c) { c.id = "convex2"; }},
        FieldChange{"Name", "convex", [](MCPConnector& c) { c.name = "Convex Cloud"; }},
        FieldChange{"Tagline", "convex", [](MCPConnector& c) { c.tagline += "."; }},
        FieldChange{"GlyphKind", "convex",
                    [](MCPConnector& c) { c.glyph.kind = MCPConnectorGlyph::Kind::monogram; }},
        FieldChange{"GlyphValue", "context7", [](MCPConnector& c) { c.glyph.value = "book.fill"; }},
        FieldChange{"BrandColor", "convex", [](MCPConnector& c) { c.brandColor = 0xEE342E; }},
        FieldChange{"TransportKind", "convex",
                    [](MCPConnector& c) { c.transport = MCPHTTPTransport{"npx"}; }},
        FieldChange{"StdioCommand", "convex", [](MCPConnector& c) { stdio(c).command = "bunx"; }},
        FieldChange{"StdioArgument", "convex", [](MCPConnector& c) { stdio(c).args.back() = "stop"; }},
        FieldChange{"StdioArgumentCount", "convex",
                    [](MCPConnector& c) { stdio(c).args.push_back("--verbose"); }},
        FieldChange{"HttpUrl", "context7",
                    [](MCPConnector& c) { std::get<MCPHTTPTransport>(c.transport).url += "/v2"; }},
        FieldChange{"ApiKeyAdded", "convex",
                    [](MCPConnector& c) {
                        c.apiKey = MCPAPIKeySpec{"Key", "X-Key"};
                    }},
        FieldChange{"ApiKeyRemoved", "context7", [](MCPConnector& c) { c.apiKey.reset(); }},
        FieldChange{"ApiKeyLabel", "context7", [](MCPConnector& c) { c.apiKey->label = "Token"; }},
        FieldChange{"ApiKeyHeader", "context7", [](MCPConnector& c) { c.apiKey->header = "X-API-Key"; }},
        FieldChange{"DocsUrl", "convex", [](MCPConnector& c) { c.docsURL += "#setup"; }}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra
