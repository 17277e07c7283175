import { readdirSync } from "node:fs";
import { describe, expect, test } from "vitest";
import { appForSuite, invoke, type RunningApp } from "./support/app";

const TOO_DEEP = "the call nests deeper than 256 levels";
const NOT_JSON = "the call is not valid JSON: ";
const NUL_IN_PATH = "invalid argument `path`: expected a path without NUL characters";
const NUL_IN_PATHS = "invalid argument `paths`: expected a list of paths without NUL characters";

async function stillAnswers(app: RunningApp): Promise<void> {
  expect(await invoke(app.session, "stop_compression")).toEqual({ ok: true, value: null });
}

// The page's JSON.stringify gives up far below this depth: such text is posted raw.
const RAW_DEPTH = 70_000;
// Deeper than the bridge takes, yet within what invoke can send.
const INVOKE_DEPTH = 1_000;

describe("messages nested too deeply", () => {
  const app = appForSuite();

  test.each([
    ["plugin:event|emit", "payload", { event: "test:deep" }],
    ["scan_folder", "folderPath", {}],
  ])("%s with a deep %s is refused with a plain text", async (command, key, rest) => {
    const outcome = await app.session.evaluate<unknown>(
      `const [command, key, rest, rawDepth, invokeDepth] = args;
       const deep = "[".repeat(rawDepth) + "]".repeat(rawDepth);
       const text = JSON.stringify({ cmd: command, args: { ...rest, [key]: 0 } })
         .replace(/0}}$/, deep + "}}");
       const raw = await window.webkit.messageHandlers.shell.postMessage(text).then(
         () => "answered", (error) => error.message);
       let value = 0;
       for (let i = 0; i < invokeDepth; i += 1) value = i % 2 ? [value] : { v: value };
       const invoked = await window.__shell.invoke(command, { ...rest, [key]: value }).then(
         (answer) => ({ answer }),
         (error) => ({ error, type: error instanceof Error ? "Error" : typeof error }));
       return { raw, invoked };`,
      command,
      key,
      rest,
      RAW_DEPTH,
      INVOKE_DEPTH,
    );
    expect(outcome).toEqual({
      raw: TOO_DEEP,
      invoked: { error: TOO_DEEP, type: "string" },
    });
    await stillAnswers(app);
  });
});

describe("messages that are not JSON", () => {
  const app = appForSuite();

  // Raw text, past JSON.stringify, as a page could post it: refused at once, with the reason as
  // the reply's error.
  const post = (text: string) =>
    app.session.evaluate<string>(
      `return window.webkit.messageHandlers.shell.postMessage(args[0]).then(
         () => "answered", (error) => error.message);`,
      text,
    );

  test.each([
    [String.raw`{"cmd":"stop_compression","args":{"s":"\ud800"}}`, "surrogate U+D800..U+DBFF"],
    [`{"cmd":"stop_compression","args":{"n":1e999}}`, "number overflow parsing '1e999'"],
  ])("%s is refused with the reader's reason", async (text, reason) => {
    const reply = await post(text);
    expect(reply.startsWith(NOT_JSON)).toBe(true);
    expect(reply).toContain(reason);
    await stillAnswers(app);
  });

  test("valid JSON that is no object keeps its answer", async () => {
    expect(await post("[1]")).toBe("the call is not a JSON object");
    await stillAnswers(app);
  });
});

describe("plug-in paths holding a NUL", () => {
  const app = appForSuite();

  test.each([
    ["plugin:fs|exists", (downloads: string) => ({ path: `${downloads}/a\u0000/../x` }), NUL_IN_PATH],
    ["plugin:fs|stat", (downloads: string) => ({ path: `${downloads}\u0000` }), NUL_IN_PATH],
    [
      "plugin:fs|mkdir",
      () => ({ path: "made\u0000/x", options: { baseDir: 7, recursive: true } }),
      NUL_IN_PATH,
    ],
    ["plugin:path|join", (downloads: string) => ({ paths: [downloads, "a\u0000b"] }), NUL_IN_PATHS],
    ["plugin:path|normalize", () => ({ path: "/tmp/\u0000" }), NUL_IN_PATH],
    ["plugin:opener|reveal_item_in_dir", () => ({ paths: ["/tmp\u0000/x"] }), NUL_IN_PATHS],
    [
      "plugin:dialog|open",
      () => ({ options: { directory: true, multiple: false, defaultPath: "/tmp\u0000" } }),
      "invalid argument `defaultPath`: expected a path without NUL characters",
    ],
  ])("%s is refused, naming the argument", async (command, argsFor, error) => {
    expect(await invoke(app.session, command, argsFor(app.downloads))).toEqual({
      ok: false,
      error,
      errorType: "string",
    });
    await stillAnswers(app);
  });

  test("the refused mkdir created nothing", () => {
    expect(readdirSync(app.downloads).filter((name) => name.startsWith("made"))).toEqual([]);
  });
});
