import { execFileSync } from "node:child_process";
import { cpSync, mkdirSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, test } from "vitest";
import {
  draftsIn,
  encoderOf,
  eventually,
  invoke,
  type RunningApp,
  startApp,
  startAppWithTemporaryFolder,
  waitForPage,
  webKitChildren,
} from "./support/app";
import { waitForDialog } from "./support/file_dialog";
import { longClip } from "./support/media";
import { hasEnded, requestClose, waitUntilEnded, windowOfProcess } from "./support/x11";

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Shows the compressing screen, which runs the stored job and guards the window's close. */
async function openCompressingScreen(app: RunningApp): Promise<void> {
  await app.session.evaluate(`
    window.history.pushState({ usr: { type: "folder" }, key: "quit", idx: 1 }, "", "/compressing");
    window.dispatchEvent(new PopStateEvent("popstate", { state: window.history.state }));`);
}

/** Every encoder the app runs until it ends, looked for every 20 ms. */
function watchEncoders(appPid: number): Set<number> {
  const seen = new Set<number>();
  const look = () => {
    const encoder = encoderOf(appPid);
    if (encoder !== undefined) seen.add(encoder);
    if (!hasEnded(appPid)) setTimeout(look, 20);
  };
  look();
  return seen;
}

describe("closing the window", () => {
  let app: RunningApp | undefined;
  let media = "";

  afterEach(async () => {
    await app?.close();
    app = undefined;
    if (media) rmSync(media, { recursive: true, force: true });
    media = "";
  });

  test("mid-encode, confirmed, ends the encoder, starts no further file and leaves nothing behind", async () => {
    media = mkdtempSync(join(tmpdir(), "pelquin-quit-"));
    const temporary = join(media, "tmp");
    mkdirSync(temporary);
    app = await startAppWithTemporaryFolder(temporary);
    await waitForPage(app.session);
    const trip = join(media, "Trip");
    longClip(join(trip, "50% first.mp4"));
    cpSync(join(trip, "50% first.mp4"), join(trip, "50% second.mp4"));
    const scanned = await invoke(app.session, "scan_folder", { folderPath: trip });
    expect(scanned).toMatchObject({ ok: true, value: { video_count: 2 } });

    await openCompressingScreen(app);
    const appPid = app.pid;
    const first = await eventually(() => encoderOf(appPid), "the encoding");
    const output = join(media, "Trip_compressed");
    await eventually(() => (draftsIn(output).length > 0 ? true : undefined), "the draft");
    const webProcesses = webKitChildren(appPid);
    expect(webProcesses.length).toBeGreaterThanOrEqual(2);
    const encoders = watchEncoders(appPid);

    const mainWindow = await windowOfProcess(appPid);
    requestClose(mainWindow);
    const dialog = await waitForDialog(appPid, mainWindow);
    await sleep(300);
    execFileSync("xdotool", ["windowfocus", "--sync", dialog]);
    execFileSync("xdotool", ["key", "Return"]);

    expect(await waitUntilEnded(appPid)).toBe(true);
    expect(hasEnded(first)).toBe(true);
    expect([...encoders]).toEqual([first]);
    expect(webProcesses.filter((pid) => !hasEnded(pid))).toEqual([]);
    expect(readdirSync(output)).toEqual([]);
    expect(readdirSync(temporary)).toEqual([]);
  });
});

/** One way of ending the app. */
type Ending = (app: RunningApp) => Promise<unknown> | unknown;

const endings: [string, Ending][] = [
  ["the window's close", async (app) => requestClose(await windowOfProcess(app.pid))],
  ["SIGTERM", (app) => process.kill(app.pid, "SIGTERM")],
  // The driver may answer "no such window" once the view has gone.
  ["the automation session's close of the view", (app) => app.session.delete().catch(() => undefined)],
];

// A page stuck in a script does not notice that the app has gone: the app ends its processes.
describe.each(endings)("ending the app by %s with a busy page", (_way, end) => {
  let app: RunningApp | undefined;

  afterEach(async () => {
    await app?.close();
    app = undefined;
  });

  test("ends its web and network processes too", async () => {
    app = await startApp();
    await waitForPage(app.session);
    const webProcesses = webKitChildren(app.pid);
    expect(webProcesses.length).toBeGreaterThanOrEqual(2);
    await app.session.evaluate(`setTimeout(() => { for (;;) {} }, 200);`);
    await sleep(500);

    await end(app);
    expect(await waitUntilEnded(app.pid)).toBe(true);
    // The driver may end the app itself once the view has gone, before the app ends them.
    const ended = await Promise.all(webProcesses.map(waitUntilEnded));
    expect(webProcesses.filter((_pid, index) => !ended[index])).toEqual([]);
  });
});
