#include "MCP/MCPConnector.h"

#include <QList>
#include <QString>

namespace kelvra {

namespace {

MCPConnector hosted(std::string id, std::string name, std::string tagline, std::uint32_t color,
                    std::string url, std::string docs) {
    // The brand logos are drawn by the connector cards from their own artwork; the catalogue
    // names the brand.
    return MCPConnector{id,
                        std::move(name),
                        std::move(tagline),
                        {MCPConnectorGlyph::Kind::brand, {}},
                        color,
                        MCPHTTPTransport{std::move(url)},
                        std::nullopt,
                        std::move(docs)};
}

} // namespace

const std::vector<MCPConnector>& MCPConnector::catalog() {
    static const std::vector<MCPConnector> connectors = [] {
        std::vector<MCPConnector> list;
        list.push_back(hosted("github", "GitHub", "Repos, issues & pull requests", 0x24292F,
                              "https://api.githubcopilot.com/mcp/",
                              "https://github.com/github/github-mcp-server"));
        list.push_back(hosted("vercel", "Vercel", "Deployments, domains & logs", 0x000000,
                              "https://mcp.vercel.com", "https://vercel.com/docs/mcp/vercel-mcp"));
        list.push_back(hosted("notion", "Notion", "Pages, databases & docs", 0x1F1F1F,
                              "https://mcp.notion.com/mcp", "https://developers.notion.com/docs/mcp"));
        list.push_back(MCPConnector{"convex",
                                    "Convex",
                                    "Backend data & functions",
                                    {MCPConnectorGlyph::Kind::brand, {}},
                                    0xEE342F,
                                    MCPStdioTransport{"npx", {"-y", "convex@latest", "mcp", "start"}},
                                    std::nullopt,
                                    "https://docs.convex.dev/ai/convex-mcp-server"});
        list.push_back(hosted("sentry", "Sentry", "Errors, traces & alerts", 0x6C5FC7,
                              "https://mcp.sentry.dev/mcp", "https://docs.sentry.io/product/sentry-mcp/"));
        list.push_back(hosted("stripe", "Stripe", "Payments, customers & invoices", 0x635BFF,
                              "https://mcp.stripe.com", "https://docs.stripe.com/mcp"));
        list.push_back(hosted("supabase", "Supabase", "Postgres, auth & storage", 0x3ECF8E,
                              "https://mcp.supabase.com/mcp",
                              "https://supabase.com/docs/guides/getting-started/mcp"));
        list.push_back(hosted("linear", "Linear", "Issues, projects & cycles", 0x5E6AD2,
                              "https://mcp.linear.app/mcp", "https://linear.app/docs/mcp"));
        list.push_back(MCPConnector{"playwright",
                                    "Playwright",
                                    "Drive a real browser from agents",
                                    {MCPConnectorGlyph::Kind::symbol, "theatermasks.fill"},
                                    0x2EAD33,
                                    MCPStdioTransport{"npx", {"-y", "@playwright/mcp@latest"}},
                                    std::nullopt,
                                    "https://github.com/microsoft/playwright-mcp"});
        list.push_back(MCPConnector{
            "context7",
            "Context7",
            "Fresh library docs for agents",
            {MCPConnectorGlyph::Kind::symbol, "books.vertical.fill"},
            0x0891B2,
            MCPHTTPTransport{"https://mcp.context7.com/mcp"},
            MCPAPIKeySpec{"API key (ctx7sk-…) — optional, lifts rate limits", "CONTEXT7_API_KEY"},
            "https://github.com/upstash/context7"});
        return list;
    }();
    return connectors;
}

std::optional<MCPConnector> MCPConnector::connector(const std::string& id) {
    for (const MCPConnector& entry : catalog())
        if (entry.id == id)
            return entry;
    return std::nullopt;
}

std::string MCPConnector::keyEnvVar() const {
    const QString upper = QString::fromStdString(id).toUpper();
    QString stem;
    for (const uint scalar : upper.toUcs4()) {
        const char32_t c = char32_t(scalar);
        if (QChar::isLetter(c) || QChar::isNumber(c))
            stem.append(QString::fromUcs4(&c, 1));
        else
            stem.append(QLatin1Char('_'));
    }
    return "KELVRA_MCP_" + stem.toStdString() + "_KEY";
}

} // namespace kelvra
