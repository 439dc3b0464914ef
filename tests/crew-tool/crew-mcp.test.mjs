// kelvra-crew mcp driven by the official MCP TypeScript client against crew_fake_app, a stand-in
// of the application's crew socket. KELVRA_CREW_BINARY and CREW_FAKE_APP name the two programs.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const crewBinary = process.env.KELVRA_CREW_BINARY;
const fakeApp = process.env.CREW_FAKE_APP;
const unreachable =
  "Kelvra isn't reachable from this shell. The crew tools only work inside a workspace pane of the running Kelvra app.";
const inactive =
  "Inactive: this session is not running inside a Kelvra workspace, so there is no crew here and this server offers no tools.";
const toolNames = [
  "whoami", "list_agents", "send_message", "read_messages",
  "read_agent", "spawn_agent", "interrupt_agent", "dismiss_agent",
];

function makeHome(t) {
  const home = mkdtempSync(join(tmpdir(), "crew-mcp-"));
  t.after(() => rmSync(home, { recursive: true, force: true }));
  return home;
}

async function startApp(t, socketPath, mode) {
  const app = spawn(fakeApp, [socketPath, mode], { stdio: ["pipe", "pipe", "inherit"] });
  t.after(() => app.kill("SIGKILL"));
  await new Promise((resolve, reject) => {
    let seen = "";
    app.stdout.on("data", (chunk) => {
      seen += chunk;
      if (seen.includes("ready")) resolve();
    });
    app.on("exit", (code) => reject(new Error(`crew_fake_app exited with ${code}`)));
  });
}

// Starts kelvra-crew mcp with exactly the given crew variables (and HOME), connects the client
// and collects everything the server writes to standard error.
async function connect(t, home, crewVariables) {
  const env = { PATH: process.env.PATH, HOME: home, ...crewVariables };
  const transport = new StdioClientTransport({ command: crewBinary, args: ["mcp"], env, stderr: "pipe" });
  const stderr = [];
  transport.stderr.on("data", (chunk) => stderr.push(chunk.toString()));
  const client = new Client({ name: "crew-tests", version: "1.0.0" });
  await client.connect(transport);
  t.after(async () => {
    await client.close();
    assert.equal(stderr.join(""), "", "kelvra-crew mcp wrote to standard error");
  });
  return client;
}

function text(result) {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, "text");
  return result.content[0].text;
}

test("inside a crew: eight tools, the application's briefing, each tool mapped to its operation", async (t) => {
  const home = makeHome(t);
  const socket = join(home, "app.sock");
  await startApp(t, socket, "always");
  const client = await connect(t, home, {
    KELVRA_CREW_SOCKET: socket, KELVRA_CREW_PANE: "PANE-1", KELVRA_CREW_TOKEN: "TOKEN-1",
  });

  assert.equal(client.getInstructions(), "Crew briefing for Ada.");
  assert.deepEqual(client.getServerVersion(), { name: "kelvra-crew", title: "Kelvra Crew", version: "1.1.0" });
  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((tool) => tool.name), toolNames);
  const readAgent = tools.find((tool) => tool.name === "read_agent");
  assert.equal(readAgent.inputSchema.properties.lines.type, "integer");
  assert.deepEqual(readAgent.inputSchema.required, ["name"]);
  assert.equal(readAgent.inputSchema.additionalProperties, false);

  const calls = [
    ["whoami", {}, "whoami", {}],
    ["list_agents", {}, "list", {}],
    ["send_message", { to: "all", message: "build /tmp/x" }, "send", { to: "all", message: "build /tmp/x" }],
    ["read_messages", {}, "inbox", {}],
    ["read_agent", { name: "Bo", lines: 50 }, "read", { name: "Bo", lines: "50" }],
    ["spawn_agent", { agent: "claude", task: "t", name: "Cy" }, "spawn", { agent: "claude", task: "t", name: "Cy" }],
    ["interrupt_agent", { name: "Bo" }, "interrupt", { name: "Bo" }],
    ["dismiss_agent", { name: "Bo" }, "dismiss", { name: "Bo" }],
  ];
  for (const [tool, args, op, sent] of calls) {
    const result = await client.callTool({ name: tool, arguments: args });
    assert.equal(result.isError, false, tool);
    const echo = JSON.parse(text(result));
    assert.deepEqual(echo, { op, args: sent, client: "mcp", pane: "PANE-1", token: "TOKEN-1" }, tool);
  }
});

test("a refusal is an error result and an unknown tool a protocol error", async (t) => {
  const home = makeHome(t);
  const socket = join(home, "app.sock");
  await startApp(t, socket, "always");
  const client = await connect(t, home, { KELVRA_CREW_SOCKET: socket });

  const refused = await client.callTool({ name: "send_message", arguments: { to: "Bo", message: "refuse" } });
  assert.equal(refused.isError, true);
  assert.equal(text(refused), "Refused: send");

  await assert.rejects(client.callTool({ name: "fly", arguments: {} }), (error) => {
    assert.equal(error.code, -32602);
    assert.match(error.message, /Unknown tool: fly/);
    return true;
  });
  // The server lives on after an error.
  assert.deepEqual(await client.ping(), {});
});

test("outside any workspace: inactive, no tools", async (t) => {
  const client = await connect(t, makeHome(t), {});
  assert.equal(client.getInstructions(), inactive);
  assert.deepEqual((await client.listTools()).tools, []);
});

test("an application that does not know the caller leaves the server inactive", async (t) => {
  const home = makeHome(t);
  const socket = join(home, "app.sock");
  await startApp(t, socket, "never");
  const client = await connect(t, home, { KELVRA_CREW_SOCKET: socket });
  assert.equal(client.getInstructions(), inactive);
  assert.deepEqual((await client.listTools()).tools, []);
});

test("a pane whose application is not running lists the tools and answers unreachable", async (t) => {
  const home = makeHome(t);
  const client = await connect(t, home, { KELVRA_CREW_SOCKET: join(home, "gone.sock") });
  assert.notEqual(client.getInstructions(), inactive);
  assert.equal((await client.listTools()).tools.length, 8);
  const result = await client.callTool({ name: "list_agents", arguments: {} });
  assert.equal(result.isError, true);
  assert.equal(text(result), unreachable);
});

test("an agent that filtered the crew variables is still recognised through its process lineage", async (t) => {
  const home = makeHome(t);
  mkdirSync(join(home, ".kelvra-ide"), { mode: 0o700 });
  // The stand-in recognises callers descending from this test process, as the application does
  // with the pane's shell; no KELVRA_CREW_* variable reaches the server.
  await startApp(t, join(home, ".kelvra-ide", "crew.sock"), `lineage:${process.pid}`);
  const client = await connect(t, home, {});
  assert.equal(client.getInstructions(), "Crew briefing for Ada.");
  assert.equal((await client.listTools()).tools.length, 8);
  const echo = JSON.parse(text(await client.callTool({ name: "whoami", arguments: {} })));
  assert.equal(echo.op, "whoami");
  assert.equal(echo.pane, null);
});
