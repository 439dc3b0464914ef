// The peer for the memory tool's start-up benchmark: a minimal stdio MCP server built on the
// official TypeScript SDK, offering one tool so that its initialize answer carries the same
// capabilities as ours.
import { McpServer } from "@modelcontextprotocol/sdk/server/mcp.js";
import { StdioServerTransport } from "@modelcontextprotocol/sdk/server/stdio.js";
import { z } from "zod";

const server = new McpServer({ name: "bench-peer", version: "1.0.0" });
server.tool("memory_search", "Search notes", { query: z.string() }, async ({ query }) => ({
  content: [{ type: "text", text: `No memories match "${query}".` }],
}));
await server.connect(new StdioServerTransport());
