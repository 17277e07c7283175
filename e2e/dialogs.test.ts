import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { type CallOutcome, invoke, type RunningApp, startApp, waitForPage } from "./support/app";
import { chooseInFileDialog, waitForDialog, waitUntilClosed } from "./support/file_dialog";
import { windowOfProcess } from "./support/x11";

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

describe("dialogs", () => {
  let app: RunningApp;
  let mainWindow: string;
  let outside: string;

  beforeAll(async () => {
    app = await startApp();
    await waitForPage(app.session);
    mainWindow = await windowOfProcess(app.pid);
    outside = mkdtempSync(join(tmpdir(), "pelquin-picked-"));
  });

  afterAll(async () => {
    await app?.close();
  });

  /** Makes the call in the page without waiting: the dialog it opens holds its answer. */
  const startCall = (command: string, args: unknown) =>
    app.session.evaluate(
      `window.pendingAnswer = undefined;
       window.__shell.invoke(args[0], args[1]).then(
         (value) => (window.pendingAnswer = { ok: true, value }),
         (error) => (window.pendingAnswer = { ok: false, error }));`,
      command,
      args,
    );

  const pendingAnswer = () =>
    app.session.evaluate<CallOutcome>(`
      while (window.pendingAnswer === undefined) await new Promise((resolve) => setTimeout(resolve, 50));
      return window.pendingAnswer;`);

  /** Presses the key in the dialog that the app has just opened, and waits until it closes. */
  const pressInDialog = async (key: string) => {
    const dialog = await waitForDialog(app.pid, mainWindow);
    await sleep(300);
    execFileSync("xdotool", ["windowfocus", "--sync", dialog]);
    execFileSync("xdotool", ["key", key]);
    await waitUntilClosed(app.pid, dialog);
  };

  test("the folder dialog answers the folder typed into it, which becomes readable", async () => {
    const folder = join(outside, "album");
    mkdirSync(folder);
    const beside = join(outside, "beside.jpg");
    writeFileSync(beside, "x");
    await startCall("plugin:dialog|open", { options: { directory: true, multiple: false } });
    await chooseInFileDialog(app.pid, mainWindow, folder);
    expect(await pendingAnswer()).toEqual({ ok: true, value: folder });

    expect(await invoke(app.session, "plugin:fs|stat", { path: folder })).toMatchObject({
      ok: true,
      value: { isDirectory: true },
    });
    expect(await invoke(app.session, "plugin:fs|stat", { path: beside })).toMatchObject({
      ok: false,
      error: `forbidden path: ${beside}`,
    });
  });

  test("the files dialog answers a list when several may be chosen", async () => {
    const file = join(outside, "clip.mp4");
    writeFileSync(file, "12345");
    await startCall("plugin:dialog|open", { options: { directory: false, multiple: true, defaultPath: outside } });
    await chooseInFileDialog(app.pid, mainWindow, file);
    expect(await pendingAnswer()).toEqual({ ok: true, value: [file] });
    expect(await invoke(app.session, "plugin:fs|stat", { path: file })).toMatchObject({
      ok: true,
      value: { isFile: true, size: 5 },
    });
  });

  test("a cancelled dialog answers null", async () => {
    await startCall("plugin:dialog|open", { options: { directory: true, multiple: false } });
    await pressInDialog("Escape");
    expect(await pendingAnswer()).toEqual({ ok: true, value: null });
  });

  test.each([
    ["Return", true],
    ["Escape", false],
  ])("the confirmation box answers %s with %s", async (key, accepted) => {
    await startCall("plugin:dialog|confirm", { message: "Stop and close?", title: "Pelquin", kind: "warning" });
    await pressInDialog(key);
    expect(await pendingAnswer()).toEqual({ ok: true, value: accepted });
  });
});
