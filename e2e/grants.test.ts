import { existsSync, mkdtempSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import packageJson from "../package.json";
import { appForSuite, invoke, type RunningApp, startApp, waitForPage } from "./support/app";
import { waitUntilEnded } from "./support/x11";

const refused = (command: string) => ({
  ok: false,
  error: `Command ${command} not allowed by ACL`,
  errorType: "string",
});

const rejected = (error: string) => ({ ok: false, error, errorType: "string" });

describe("the window's grants", () => {
  const app = appForSuite();

  test.each([
    "plugin:window|close",
    "plugin:window|set_title",
    "plugin:window|maximize",
    "plugin:fs|size",
    "plugin:shell|execute",
    "plugin:shell|spawn",
    "plugin:shell|kill",
    "plugin:opener|open_path",
    "plugin:os|platform",
    "plugin:os|hostname",
    "plugin:log|log",
    "plugin:fs",
  ])("refuses %s with the ACL text", async (command) => {
    expect(await invoke(app.session, command, {})).toEqual(refused(command));
  });

  test.each(["plugin:menu|new", "plugin:tray|new", "plugin:image|from_path", "plugin:dialog|save"])(
    "answers %s, granted but with no meaning here, as not found",
    async (command) => {
      expect(await invoke(app.session, command, {})).toEqual(
        rejected(`Command ${command} not found`),
      );
    },
  );

  test("answers the plain queries of the app, the paths and the window", async () => {
    const { session } = app;
    const answers = await Promise.all(
      (
        [
          ["plugin:app|name", {}],
          ["plugin:app|version", {}],
          ["plugin:app|identifier", {}],
          ["plugin:path|resolve_directory", { directory: 7 }],
          ["plugin:path|join", { paths: [app.downloads, "Pelquin"] }],
          ["plugin:path|basename", { path: "/a/b/clip.mp4" }],
          ["plugin:path|extname", { path: "/a/b/clip.mp4" }],
          ["plugin:path|dirname", { path: "/a/b/clip.mp4" }],
          ["plugin:path|normalize", { path: "/a/./b/../c" }],
          ["plugin:path|is_absolute", { path: "a/b" }],
          ["plugin:window|title", { label: "main" }],
          ["plugin:window|get_all_windows", {}],
          ["plugin:window|is_resizable", { label: "main" }],
          ["plugin:window|is_closable", {}],
          ["plugin:window|inner_size", {}],
        ] as const
      ).map(([command, args]) => invoke(session, command, args)),
    );
    expect(answers.map((answer) => (answer.ok ? answer.value : answer))).toEqual([
      "Pelquin",
      packageJson.version,
      expect.stringMatching(/\w/),
      app.downloads,
      join(app.downloads, "Pelquin"),
      "clip.mp4",
      "mp4",
      "/a/b",
      "/a/c",
      false,
      "Pelquin",
      ["main"],
      true,
      true,
      { width: 1000, height: 700 },
    ]);
    expect(await invoke(session, "plugin:app|shell_version")).toMatchObject({ ok: true });
  });

  test("plugin:window|destroy is allowed, and closes the window", async () => {
    await app.session
      .evaluate(`window.__shell.invoke("plugin:window|destroy", { label: "main" })`)
      .catch(() => undefined);
    expect(await waitUntilEnded(app.pid)).toBe(true);
  });
});

describe("the file-system scope", () => {
  let app: RunningApp;
  let outside: string;

  beforeAll(async () => {
    app = await startApp();
    await waitForPage(app.session);
    outside = mkdtempSync(join(tmpdir(), "pelquin-outside-"));
    writeFileSync(join(outside, "secret.txt"), "not for the page");
  });

  afterAll(async () => {
    await app?.close();
  });

  test("admits folders made under Downloads, by base folder or by full path", async () => {
    const { session } = app;
    const { downloads } = app;
    expect(await invoke(session, "plugin:fs|exists", { path: "Pelquin", options: { baseDir: 7 } })).toEqual({
      ok: true,
      value: false,
    });
    expect(
      await invoke(session, "plugin:fs|mkdir", {
        path: "Pelquin",
        options: { baseDir: 7, recursive: true },
      }),
    ).toEqual({ ok: true, value: null });
    expect(await invoke(session, "plugin:fs|exists", { path: "Pelquin", options: { baseDir: 7 } })).toEqual({
      ok: true,
      value: true,
    });
    expect(
      await invoke(session, "plugin:fs|mkdir", {
        path: join(downloads, "deep", "er"),
        options: { recursive: true },
      }),
    ).toEqual({ ok: true, value: null });
    expect(existsSync(join(downloads, "Pelquin"))).toBe(true);
    expect(existsSync(join(downloads, "deep", "er"))).toBe(true);
    expect(await invoke(session, "plugin:fs|stat", { path: downloads })).toMatchObject({
      ok: true,
      value: { isDirectory: true, isFile: false },
    });
  });

  test("refuses a folder elsewhere", async () => {
    const target = join(outside, "made");
    expect(
      await invoke(app.session, "plugin:fs|mkdir", {
        path: target,
        options: { recursive: true },
      }),
    ).toEqual(rejected(`forbidden path: ${target}`));
    expect(existsSync(target)).toBe(false);
    const secret = join(outside, "secret.txt");
    expect(await invoke(app.session, "plugin:fs|stat", { path: secret })).toEqual(
      rejected(`forbidden path: ${secret}`),
    );
  });

  test("refuses paths that climb out of Downloads", async () => {
    const { session } = app;
    const { downloads } = app;
    const climbs = [
      { path: "../escape", options: { baseDir: 7, recursive: true } },
      { path: "Pelquin/../../escape", options: { baseDir: 7, recursive: true } },
      { path: `${downloads}/../escape`, options: { recursive: true } },
      { path: `${downloads}/./deep/../../escape`, options: { recursive: true } },
    ];
    for (const args of climbs) {
      const outcome = await invoke(session, "plugin:fs|mkdir", args);
      expect(outcome).toMatchObject({ ok: false, error: expect.stringMatching(/^forbidden path: /) });
    }
    expect(existsSync(join(downloads, "..", "escape"))).toBe(false);
  });

  test("refuses a link inside Downloads that leads elsewhere", async () => {
    const { session } = app;
    const link = join(app.downloads, "elsewhere");
    symlinkSync(outside, link);
    const cases = [
      ["plugin:fs|mkdir", { path: "elsewhere/sub", options: { baseDir: 7, recursive: true } }],
      ["plugin:fs|stat", { path: join(link, "secret.txt") }],
      ["plugin:fs|exists", { path: link }],
    ] as const;
    for (const [command, args] of cases) {
      const outcome = await invoke(session, command, args);
      expect(outcome).toMatchObject({ ok: false, error: expect.stringMatching(/^forbidden path: /) });
    }
    expect(existsSync(join(outside, "sub"))).toBe(false);
  });
});

describe("opening and revealing", () => {
  const app = appForSuite();

  test.each(["file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/x"])(
    "the opener refuses %s by its scope",
    async (url) => {
      expect(await invoke(app.session, "plugin:opener|open_url", { url })).toEqual(
        rejected(`forbidden url: ${url}`),
      );
    },
  );

  test.each(["file:///etc/passwd", "https://", "/usr/bin/xterm"])(
    "the shell's open refuses %s",
    async (path) => {
      expect(await invoke(app.session, "plugin:shell|open", { path })).toEqual(
        rejected(`forbidden open target: ${path}`),
      );
    },
  );

  test("a web address passes the scope and goes to the system, whose answer comes back", async () => {
    // With no browser installed the system says so; with one, the address opens.
    const outcome = await invoke(app.session, "plugin:shell|open", {
      path: "https://example.invalid/",
    });
    if (!outcome.ok) expect(outcome.error).not.toMatch(/forbidden|not allowed/);
  });

  test("revealing a missing item fails; revealing a file is answered", async () => {
    const { session } = app;
    const missing = join(app.downloads, "gone.jpg");
    expect(await invoke(session, "plugin:opener|reveal_item_in_dir", { paths: [missing] })).toEqual(
      rejected(`the item does not exist: ${missing}`),
    );
    const file = join(app.downloads, "here.jpg");
    writeFileSync(file, "x");
    // Without a file manager on the session bus the folder opens, if anything takes folders.
    const outcome = await invoke(session, "plugin:opener|reveal_item_in_dir", { paths: [file] });
    if (!outcome.ok) expect(outcome.error).toMatch(`could not open the folder ${app.downloads}: `);
  });
});
