import { spawn, type ChildProcess } from "node:child_process";
import { randomBytes } from "node:crypto";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, test } from "vitest";
import {
  draftsIn,
  encoderOf,
  eventually,
  freshUserDirs,
  invoke,
  type RunningApp,
  startApp,
  waitForPage,
  webKitChildren,
} from "./support/app";
import { longClip, streamKinds } from "./support/media";
import { hasEnded, waitUntilEnded } from "./support/x11";

/** An Xvfb of the test's own, once it takes clients. */
async function ownDisplay(): Promise<{ server: ChildProcess; display: string }> {
  const args = ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"];
  const server = spawn("Xvfb", args, { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  const number = await new Promise<string>((resolve, reject) => {
    let said = "";
    server.stdio[3]?.on("data", (data: Buffer) => {
      said += data.toString();
      if (said.includes("\n")) resolve(said.trim());
    });
    server.once("exit", (code) => reject(new Error(`Xvfb ended (${code})`)));
  });
  return { server, display: `:${number}` };
}

/** The media folder of a test, with its temporary folder (TMPDIR) and a long clip in "Trip". */
function media(): { folder: string; temporary: string; trip: string; output: string } {
  const folder = mkdtempSync(join(tmpdir(), "pelquin-session-end-"));
  const temporary = join(folder, "tmp");
  mkdirSync(temporary);
  const trip = join(folder, "Trip");
  longClip(join(trip, "50% clip.mp4"));
  return { folder, temporary, trip, output: join(folder, "Trip_compressed") };
}

/** Scans the trip: its clip is one video to compress, which a failed duration query changes. */
async function scanTrip(app: RunningApp, trip: string, images = 0): Promise<void> {
  const scanned = await invoke(app.session, "scan_folder", { folderPath: trip });
  expect(scanned).toMatchObject({
    ok: true,
    value: { video_count: 1, compressed_video_count: 0, image_count: images },
  });
}

/** The process group of the process, from its stat file. */
function processGroup(pid: number): number {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[2]);
}

describe("however the session ends", () => {
  let app: RunningApp | undefined;
  let server: ChildProcess | undefined;
  let folder = "";

  afterEach(async () => {
    await app?.close();
    app = undefined;
    server?.kill("SIGKILL");
    server = undefined;
    if (folder) rmSync(folder, { recursive: true, force: true });
    folder = "";
  });

  test("a display that goes away mid-encode ends the app with the encoder, and leaves no draft and no temporary folder", async () => {
    const own = await ownDisplay();
    server = own.server;
    const files = media();
    folder = files.folder;
    app = await startApp(freshUserDirs(), undefined, {
      DISPLAY: own.display,
      TMPDIR: files.temporary,
    });
    await waitForPage(app.session);
    await scanTrip(app, files.trip);

    void invoke(app.session, "start_compression").catch(() => undefined);
    const appPid = app.pid;
    const encoder = await eventually(() => encoderOf(appPid), "the encoding");
    await eventually(() => (draftsIn(files.output).length > 0 ? true : undefined), "the draft");
    const webProcesses = webKitChildren(appPid);
    expect(webProcesses.length).toBeGreaterThanOrEqual(2);

    own.server.kill("SIGKILL");
    expect(await waitUntilEnded(appPid)).toBe(true);
    expect(hasEnded(encoder)).toBe(true);
    expect(webProcesses.filter((pid) => !hasEnded(pid))).toEqual([]);
    // As a terminating signal leaves it: the output folder the job made, with nothing in it.
    expect(readdirSync(files.output)).toEqual([]);
    expect(readdirSync(files.temporary)).toEqual([]);
  }, 120_000);

  test.each([
    ["input and output", "<&- >&-"],
    ["output and error", ">&- 2>&-"],
    ["all three", "<&- >&- 2>&-"],
  ])("started with %s closed, the app lives on, scans right and compresses", async (_, closing) => {
    const files = media();
    folder = files.folder;
    app = await startApp(freshUserDirs(), undefined, { TMPDIR: files.temporary }, [
      "/bin/sh",
      "-c",
      `exec "$0" "$@" ${closing}`,
    ]);
    await waitForPage(app.session);
    // A photo that fails writes its line on standard error.
    const broken = join(files.trip, "broken.jpg");
    writeFileSync(broken, randomBytes(300_000));
    // The console lines written so far ("The OS is linux" among them) ended nothing.
    await scanTrip(app, files.trip, 1);

    const outcome = await invoke(app.session, "start_compression");
    expect(outcome).toMatchObject({ ok: true, value: { failed_files: [broken] } });
    expect(hasEnded(app.pid)).toBe(false);
    expect(streamKinds(join(files.output, "50% clip.mp4"))).toEqual(["audio", "video"]);
    expect(await invoke(app.session, "get_folder_size", { folderPath: files.trip })).toMatchObject({
      ok: true,
    });
  }, 120_000);

  test("started under nohup, a hang-up to its process group leaves the encoding to finish", async () => {
    const files = media();
    folder = files.folder;
    app = await startApp(freshUserDirs(), undefined, { TMPDIR: files.temporary }, [
      "setsid",
      "nohup",
    ]);
    await waitForPage(app.session);
    await scanTrip(app, files.trip);

    const answer = invoke(app.session, "start_compression");
    const appPid = app.pid;
    const encoder = await eventually(() => encoderOf(appPid), "the encoding");
    const group = processGroup(appPid);
    expect(group).toBe(appPid);
    process.kill(-group, "SIGHUP");

    expect(await answer).toMatchObject({ ok: true, value: { failed_files: [] } });
    expect(hasEnded(encoder)).toBe(true);
    expect(existsSync(join(files.output, "50% clip.mp4"))).toBe(true);
    expect(streamKinds(join(files.output, "50% clip.mp4"))).toEqual(["audio", "video"]);
    expect(draftsIn(files.output)).toEqual([]);
    const size = await invoke(app.session, "get_folder_size", { folderPath: files.output });
    expect(size).toMatchObject({ ok: true });
  }, 120_000);
});
