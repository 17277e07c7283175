import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import {
  childrenOf,
  commandLine,
  invoke,
  type RunningApp,
  startApp,
  waitForPage,
  webKitChildren,
} from "./support/app";
import { noisePhoto, tinyImage } from "./support/media";
import { clickText, noteScreens, screenPointOf, textsOf, waitFor, waitForText } from "./support/screen";
import { dragFiles, hasEnded, windowOfProcess } from "./support/x11";

/** The app's running image encoder, if any. */
function imageEncoderOf(pid: number): number | undefined {
  return childrenOf(pid).find((child) => commandLine(child).includes("-q:v"));
}

describe("a job's tools under a memory shortage", () => {
  let app: RunningApp;
  let media: string;

  beforeAll(async () => {
    media = mkdtempSync(join(tmpdir(), "pelquin-memory-"));
    for (let index = 1; index <= 6; index += 1) noisePhoto(join(media, `photo ${index}.jpg`));
    tinyImage(join(media, "small.png"));
    app = await startApp();
    await waitForPage(app.session);
    await noteScreens(app.session);
  });

  afterAll(async () => {
    await app?.close();
    for (const folder of [app?.downloads, media]) {
      if (folder) rmSync(folder, { recursive: true, force: true });
    }
  });

  test("are the kernel's first choice, ahead of the page, which shows the summary", async () => {
    const { session } = app;
    const window = await windowOfProcess(app.pid);
    await waitForText(session, "Drop files here or click to browse");
    const outputFolder = join(app.downloads, "Pelquin");
    await waitFor("the default output folder", async () => existsSync(outputFolder), 10_000);
    const webProcesses = webKitChildren(app.pid);
    expect(webProcesses.length).toBeGreaterThanOrEqual(2);

    const files = readdirSync(media).map((name) => join(media, name));
    const dropZone = await screenPointOf(session, window, "Drop files here or click to browse");
    await dragFiles(files, dropZone);
    const listed = async () => (await textsOf(session, "li")).length === files.length;
    await waitFor("the dropped files in the list", listed, 15_000);
    await clickText(session, window, "Compress All");

    const appPid = app.pid;
    const scores = new Set<string>();
    const seen = await waitFor(
      "an encoder's score",
      async () => {
        const encoder = imageEncoderOf(appPid);
        if (encoder === undefined) return null;
        try {
          scores.add(readFileSync(`/proc/${encoder}/oom_score_adj`, "utf8").trim());
        } catch {
          return null; // ended before it was read
        }
        return scores.size > 0;
      },
      60_000,
    );
    expect(seen).toBe(true);
    expect([...scores]).toEqual(["1000"]);
    // The app and its page keep the score they were started with.
    const started = readFileSync("/proc/self/oom_score_adj", "utf8").trim();
    for (const pid of [appPid, ...webProcesses]) {
      expect(readFileSync(`/proc/${pid}/oom_score_adj`, "utf8").trim()).toBe(started);
    }

    await waitForText(session, "Compression Complete!", { selector: "h1", timeoutMs: 90_000 });
    expect(webProcesses.filter((pid) => hasEnded(pid))).toEqual([]);
    expect(readdirSync(outputFolder).length).toBe(files.length);
    expect(await invoke(session, "get_folder_size", { folderPath: media })).toMatchObject({
      ok: true,
    });
  }, 180_000);
});
