import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, test } from "vitest";
import {
  childrenOf,
  freshUserDirs,
  invoke,
  type RunningApp,
  startApp,
  waitForPage,
} from "./support/app";
import { hasEnded, waitUntilEnded } from "./support/x11";

/** Ten seconds of noisy 1280×720 video with a tone: its encoding runs for a while. */
function longClip(output: string): void {
  execFileSync("ffmpeg", [
    "-v", "error", "-y",
    "-f", "lavfi", "-i", "testsrc2=s=1280x720:r=25:d=10",
    "-f", "lavfi", "-i", "sine=frequency=440:duration=10",
    "-vf", "noise=alls=20:allf=t+u",
    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
    output,
  ]);
}

function commandLine(pid: number): string[] {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0");
  } catch {
    return [];
  }
}

async function eventually<T>(find: () => T | undefined, what: string): Promise<T> {
  for (let attempt = 0; attempt < 1200; attempt += 1) {
    const found = find();
    if (found !== undefined) return found;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`${what} did not happen`);
}

const drafts = (folder: string): string[] =>
  readdirSync(folder).filter((name) => name.startsWith(".pelquin-"));

// The app's exit status goes to the web driver, its parent; the native tests check it.
describe.each(["SIGTERM", "SIGINT", "SIGHUP"] as const)("%s during an encoding", (signal) => {
  let app: RunningApp | undefined;
  let media = "";

  afterEach(async () => {
    await app?.close();
    app = undefined;
    rmSync(media, { recursive: true, force: true });
  });

  test("ends the encoder and leaves no draft and no temporary folder", async () => {
    media = mkdtempSync(join(tmpdir(), "pelquin-signals-"));
    const temporary = join(media, "tmp");
    mkdirSync(temporary);
    const userDirs = freshUserDirs();
    const savedTemporary = process.env.TMPDIR;
    process.env.TMPDIR = temporary;
    try {
      app = await startApp(userDirs);
    } finally {
      if (savedTemporary === undefined) delete process.env.TMPDIR;
      else process.env.TMPDIR = savedTemporary;
    }
    await waitForPage(app.session);
    const trip = join(media, "Trip");
    mkdirSync(trip);
    longClip(join(trip, "50% clip.mp4"));
    const scanned = await invoke(app.session, "scan_folder", { folderPath: trip });
    expect(scanned).toMatchObject({ ok: true, value: { video_count: 1 } });

    void invoke(app.session, "start_compression").catch(() => undefined);
    const appPid = app.pid;
    const encoder = await eventually(
      () => childrenOf(appPid).find((pid) => commandLine(pid).includes("libx264")),
      "the encoding",
    );
    const output = join(media, "Trip_compressed");
    await eventually(() => (drafts(output).length > 0 ? true : undefined), "the draft");

    process.kill(appPid, signal);
    expect(await waitUntilEnded(appPid)).toBe(true);
    expect(hasEnded(encoder)).toBe(true);
    expect(drafts(output)).toEqual([]);
    expect(readdirSync(temporary)).toEqual([]);
  });
});
