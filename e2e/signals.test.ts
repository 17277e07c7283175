import { mkdirSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, test } from "vitest";
import {
  draftsIn,
  encoderOf,
  eventually,
  invoke,
  type RunningApp,
  startAppWithTemporaryFolder,
  waitForPage,
  webKitChildren,
} from "./support/app";
import { longClip } from "./support/media";
import { hasEnded, waitUntilEnded } from "./support/x11";

// The app's exit status goes to the web driver, its parent; the native tests check it.
describe.each(["SIGTERM", "SIGINT", "SIGHUP"] as const)("%s during an encoding", (signal) => {
  let app: RunningApp | undefined;
  let media = "";

  afterEach(async () => {
    await app?.close();
    app = undefined;
    rmSync(media, { recursive: true, force: true });
  });

  test("ends the encoder and the web processes, and leaves no draft and no temporary folder", async () => {
    media = mkdtempSync(join(tmpdir(), "pelquin-signals-"));
    const temporary = join(media, "tmp");
    mkdirSync(temporary);
    app = await startAppWithTemporaryFolder(temporary);
    await waitForPage(app.session);
    const trip = join(media, "Trip");
    longClip(join(trip, "50% clip.mp4"));
    const scanned = await invoke(app.session, "scan_folder", { folderPath: trip });
    expect(scanned).toMatchObject({ ok: true, value: { video_count: 1 } });

    void invoke(app.session, "start_compression").catch(() => undefined);
    const appPid = app.pid;
    const encoder = await eventually(() => encoderOf(appPid), "the encoding");
    const output = join(media, "Trip_compressed");
    await eventually(() => (draftsIn(output).length > 0 ? true : undefined), "the draft");
    const webProcesses = webKitChildren(appPid);
    expect(webProcesses.length).toBeGreaterThanOrEqual(2);

    process.kill(appPid, signal);
    expect(await waitUntilEnded(appPid)).toBe(true);
    expect(hasEnded(encoder)).toBe(true);
    expect(webProcesses.filter((pid) => !hasEnded(pid))).toEqual([]);
    expect(draftsIn(output)).toEqual([]);
    expect(readdirSync(temporary)).toEqual([]);
  });
});
