// Drives the built kelvra-memory-mcp with the official MCP TypeScript SDK over stdio.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { McpError } from "@modelcontextprotocol/sdk/types.js";

const binary = process.env.KELVRA_MEMORY_MCP;
assert.ok(binary, "KELVRA_MEMORY_MCP must name the built kelvra-memory-mcp");

let base, home, repo, sessionsRoot, stdinLog, client;

function repoKey(root) {
  const digest = createHash("sha256").update(root, "utf8").digest("hex").slice(0, 8);
  return `${path.basename(root)}-${digest}`; // the folder name below is already a slug
}

function write(file, text, ageMinutes = 0) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text);
  const when = new Date(Date.now() - ageMinutes * 60000);
  fs.utimesSync(file, when, when);
}

function toolText(result) {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, "text");
  return result.content[0].text;
}

// The SDK passes only a few variables to the server: the KELVRA_* ones go explicitly.
function serverEnvironment(extra = {}) {
  return { HOME: home, PATH: process.env.PATH, KELVRA_MEMORY_ROOT: "", ...extra };
}

before(async () => {
  base = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), "kelvra-mcp-")));
  home = path.join(base, "home");
  repo = path.join(base, "my-repo");
  sessionsRoot = path.join(base, "sessions");
  stdinLog = path.join(base, "stdin.log");
  fs.mkdirSync(home, { recursive: true });
  fs.mkdirSync(repo, { recursive: true });
  try {
    execFileSync("git", ["init", "-q", repo]);
  } catch {
    fs.mkdirSync(path.join(repo, ".git"));
  }
  const sessions = path.join(sessionsRoot, repoKey(repo));
  write(path.join(sessions, "claude-code", "2025-03-04-a.log"), "=== Kelvra session journal v1\nold raw", 30);
  write(path.join(sessions, "claude-code", "2025-03-04-a.summary.md"), "\nFixed the login loop.\n");
  write(path.join(sessions, "codex", "2025-03-05-b.log"), "=== Kelvra session journal v1\nnewest raw tail", 5);

  // bash tees what the client sends, so the test can see the wire form of the first request.
  const transport = new StdioClientTransport({
    command: "bash",
    args: ["-c", 'tee "$1" | exec "$2" --sessions "$3"', "bash", stdinLog, binary, sessionsRoot],
    cwd: repo,
    env: serverEnvironment(),
    stderr: "pipe",
  });
  client = new Client({ name: "kelvra-tests", version: "1.0.0" });
  await client.connect(transport);
});

after(async () => {
  await client?.close();
  fs.rmSync(base, { recursive: true, force: true });
});

test("connect reports the server and the first request id is 0", () => {
  const info = client.getServerVersion();
  assert.equal(info.name, "kelvra-memory");
  assert.equal(info.title, "Kelvra Memory");
  assert.equal(info.version, "1.1.0");
  assert.match(client.getInstructions(), /^Project memory shared by every agent/);
  assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
  const first = JSON.parse(fs.readFileSync(stdinLog, "utf8").split("\n")[0]);
  assert.equal(first.method, "initialize");
  assert.strictEqual(first.id, 0);
});

test("tools/list offers the six tools with their schemas", async () => {
  const { tools } = await client.listTools();
  assert.deepEqual(
    tools.map((t) => t.name),
    ["memory_list", "memory_search", "memory_read", "memory_write", "memory_append", "session_recall"],
  );
  const write = tools.find((t) => t.name === "memory_write");
  assert.equal(write.title, "Write a memory");
  assert.deepEqual(write.inputSchema.required, ["name", "description", "body"]);
  assert.deepEqual(write.inputSchema.properties.type.enum, ["decision", "fix", "gotcha", "reference", "session", "note"]);
  assert.equal(write.inputSchema.properties.replace.type, "boolean");
  assert.deepEqual(tools[0].inputSchema, { type: "object", additionalProperties: false });
  assert.equal(tools[5].inputSchema.properties.limit.type, "integer");
});

test("ping", async () => {
  assert.deepEqual(await client.ping(), {});
});

test("every tool on a temporary repository", async () => {
  const call = async (name, args) => client.callTool({ name, arguments: args });

  let result = await call("memory_list", {});
  assert.equal(toolText(result), "No memories yet.");

  result = await call("memory_write", {
    name: "Login Retry Loop",
    description: "Retry loop after token refresh",
    type: "gotcha",
    body: "The refresh/retry path loops.\nUse the backoff.",
  });
  assert.equal(result.isError, false);
  assert.equal(toolText(result), 'Saved memory "login-retry-loop".');
  assert.ok(fs.existsSync(path.join(repo, ".kelvra", "memory", "login-retry-loop.md")));

  result = await call("memory_write", { name: "login-retry-loop", description: "x", body: "y" });
  assert.equal(result.isError, true);
  assert.match(toolText(result), /^Memory "login-retry-loop" already exists \(gotcha, \d{4}-\d\d-\d\d\): Retry loop/);

  result = await call("memory_list", {});
  assert.equal(toolText(result), "# Memory index\n- [login-retry-loop](login-retry-loop.md) \u2014 Retry loop after token refresh");

  result = await call("memory_search", { query: "backoff retry" });
  assert.equal(toolText(result), "## login-retry-loop\nRetry loop after token refresh\n\u2026Use the backoff.");

  result = await call("memory_read", { name: "login-retry-loop" });
  assert.match(toolText(result), /^---\nname: login-retry-loop\n[\s\S]*\nsource: agent\n---\n\nThe refresh\/retry path loops\./);

  result = await call("memory_append", { name: "login-retry-loop", body: "Fixed in v2." });
  assert.equal(result.isError, false);
  assert.match(toolText(result), /^Appended to memory "login-retry-loop" \(now \d+ chars\)\.$/);

  result = await call("session_recall", { limit: 5 });
  assert.equal(
    toolText(result),
    "## Session codex/2025-03-05-b\n(raw journal tail \u2014 not yet distilled)\n=== Kelvra session journal v1\nnewest raw tail" +
      "\n\n## Session claude-code/2025-03-04-a\nFixed the login loop.",
  );
});

test("bad arguments are error results, unknown tools are protocol errors", async () => {
  let result = await client.callTool({ name: "memory_write", arguments: { name: "\u65e5\u672c", body: "b" } });
  assert.equal(result.isError, true);
  assert.equal(toolText(result), 'Invalid memory name "\u65e5\u672c" \u2014 use kebab-case (a-z, 0-9, dashes).');

  result = await client.callTool({ name: "memory_read", arguments: { name: "Auth Token" } });
  assert.equal(result.isError, true);
  assert.equal(toolText(result), 'No memory named "Auth Token".');

  result = await client.callTool({ name: "memory_append", arguments: { name: "missing", body: "b" } });
  assert.equal(toolText(result), 'No memory named "missing" to append to. Use memory_write to create it.');

  await assert.rejects(client.callTool({ name: "memory_delete", arguments: {} }), (error) => {
    assert.ok(error instanceof McpError);
    assert.equal(error.code, -32602);
    assert.match(error.message, /Unknown tool: memory_delete/);
    return true;
  });
});

// One raw exchange with a fresh server process: the lines go in, stdin closes, all output comes back.
function runRaw(input, { args = [], cwd = repo, env = serverEnvironment() } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(binary, args, { cwd, env, stdio: ["pipe", "pipe", "pipe"] });
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", (d) => (stdout += d));
    child.stderr.on("data", (d) => (stderr += d));
    child.on("error", reject);
    child.on("close", (code) => resolve({ code, stdout, stderr }));
    child.stdin.end(input);
  });
}

test("protocol version negotiation for supported and unsupported client versions", async () => {
  const cases = [
    ["2025-11-25", "2025-11-25"],
    ["2025-06-18", "2025-06-18"],
    ["2024-11-05", "2025-06-18"],
    ["2099-01-01", "2025-06-18"],
  ];
  const input = cases
    .map(([asked], i) => JSON.stringify({ jsonrpc: "2.0", id: i, method: "initialize", params: { protocolVersion: asked, capabilities: {}, clientInfo: { name: "t", version: "0" } } }))
    .join("\n");
  const { code, stdout } = await runRaw(input + "\n");
  assert.equal(code, 0);
  const replies = stdout.trimEnd().split("\n").map((l) => JSON.parse(l));
  assert.deepEqual(replies.map((r) => r.result.protocolVersion), cases.map(([, expected]) => expected));
  assert.ok(stdout.includes('"kelvra-memory"'));
});

test("raw stdin: blanks, CRLF, notifications, batches, parse errors and a last line without newline", async () => {
  const input = [
    "",
    "  \t ",
    '{"jsonrpc":"2.0","method":"notifications/initialized"}',
    '{"jsonrpc":"2.0","id":"s/1","method":"ping"}\r',
    "[]",
    "{oops",
    '{"jsonrpc":"2.0","id":{"a":[1,null]},"method":"ping"}',
    '  {"jsonrpc":"2.0","id":9,"method":"nope"}',
  ].join("\n");
  const { code, stdout, stderr } = await runRaw(input);
  assert.equal(code, 0);
  assert.equal(
    stdout,
    '{"id":"s\\/1","jsonrpc":"2.0","result":{}}\n' +
      '{"error":{"code":-32600,"message":"Batch requests are not supported"},"id":null,"jsonrpc":"2.0"}\n' +
      '{"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"}\n' +
      '{"id":{"a":[1,null]},"jsonrpc":"2.0","result":{}}\n' +
      '{"error":{"code":-32601,"message":"Method not found: nope"},"id":9,"jsonrpc":"2.0"}\n',
  );
  assert.equal(stderr, `kelvra-memory-mcp: serving memory root ${path.join(repo, ".kelvra", "memory")}\n`);
});

test("command line: --version, --root, KELVRA_MEMORY_ROOT, unknown arguments", async () => {
  let r = await runRaw("", { args: ["--version"] });
  assert.equal(r.code, 0);
  assert.equal(r.stdout, "kelvra-memory-mcp 1.1.0\n");
  assert.equal(r.stderr, "");

  r = await runRaw("", { args: ["--verbose"], env: serverEnvironment({ KELVRA_MEMORY_ROOT: "~/notes" }) });
  assert.equal(
    r.stderr,
    `kelvra-memory-mcp: ignoring unknown argument --verbose\nkelvra-memory-mcp: serving memory root ${path.join(home, "notes")}\n`,
  );

  r = await runRaw("", { args: ["--root", "/tmp/x/../y"], env: serverEnvironment({ KELVRA_MEMORY_ROOT: "~/notes" }) });
  assert.equal(r.stderr, "kelvra-memory-mcp: serving memory root /tmp/y\n");
});
