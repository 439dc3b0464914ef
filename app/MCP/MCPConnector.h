#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelvra {

// How an agent reaches a connector's server: an HTTP endpoint, or a program it starts itself and
// talks to over standard input and output.
struct MCPHTTPTransport final {
    std::string url;
    bool operator==(const MCPHTTPTransport&) const = default;
};
struct MCPStdioTransport final {
    std::string command;
    std::vector<std::string> args;
    bool operator==(const MCPStdioTransport&) const = default;
};
using MCPTransport = std::variant<MCPHTTPTransport, MCPStdioTransport>;

// The key a server accepts: the prompt where the user enters it, and the HTTP header that
// carries it in the server entry.
struct MCPAPIKeySpec final {
    std::string label;
    std::string header;
    bool operator==(const MCPAPIKeySpec&) const = default;
};

// The mark drawn on a connector's card: the brand's logo as SVG path data in a 24-unit box, a
// system symbol name, or a short monogram.
struct MCPConnectorGlyph final {
    enum class Kind { brand, symbol, monogram };
    Kind kind = Kind::symbol;
    std::string value;
    bool operator==(const MCPConnectorGlyph&) const = default;
};

// One MCP server the user can connect with one click. The application never talks to these
// servers; it writes them into each workspace repository's .mcp.json for the agents to load.
struct MCPConnector final {
    std::string id; // lower-case; the server name in .mcp.json and the stem of its key variable
    std::string name;
    std::string tagline;
    MCPConnectorGlyph glyph;
    std::uint32_t brandColor = 0; // 0xRRGGBB, opaque sRGB
    MCPTransport transport;
    std::optional<MCPAPIKeySpec> apiKey;
    std::string docsURL;

    // The ten connectors in their fixed order, built once.
    static const std::vector<MCPConnector>& catalog();
    // The first connector whose id equals `id` exactly, or none.
    static std::optional<MCPConnector> connector(const std::string& id);

    // "KELVRA_MCP_" + the id upper-cased with every character that is no letter or digit
    // replaced by "_" + "_KEY".
    std::string keyEnvVar() const;

    bool operator==(const MCPConnector&) const = default;
};

} // namespace kelvra
