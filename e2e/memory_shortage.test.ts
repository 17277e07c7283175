import { execFileSync } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmdirSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import {
  childrenOf,
  closeAndRemove,
  commandLine,
  invoke,
  type RunningApp,
  startApp,
  waitForPage,
  webKitChildren,
} from "./support/app";
import { noisePhoto, tinyImage } from "./support/media";
import {
  clickText,
  noteScreens,
  screenPointOf,
  textsOf,
  waitFor,
  waitForText,
} from "./support/screen";
import { dragFiles, hasEnded, windowOfProcess } from "./support/x11";

/** The app's running image encoder, if any. */
function imageEncoderOf(pid: number): number | undefined {
  return childrenOf(pid).find((child) => commandLine(child).includes("-q:v"));
}

/** A 9000×9000 JPEG of noise, whose encoder needs well above 150 MB. */
function hugePhoto(output: string): string {
  execFileSync("ffmpeg", [
    "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:s=9000x9000",
    "-vf", "noise=alls=60:allf=t", "-frames:v", "1", "-q:v", "3", output,
  ]);
  return output;
}

/** A memory control group of the test's own, by the files that set and read its memory. */
type MemoryGroup = { path: string; limit: string; usage: string };

/** A new memory group (cgroup v2, else v1), when the machine lets the tests make one. */
function memoryGroup(name: string): MemoryGroup | undefined {
  const attempts: Array<() => MemoryGroup> = [
    () => {
      const root = "/sys/fs/cgroup";
      const controllers = readFileSync(join(root, "cgroup.controllers"), "utf8");
      if (!controllers.split(/\s+/).includes("memory")) throw new Error("no memory controller");
      writeFileSync(join(root, "cgroup.subtree_control"), "+memory");
      mkdirSync(join(root, name));
      return { path: join(root, name), limit: "memory.max", usage: "memory.current" };
    },
    () => {
      const root = "/sys/fs/cgroup/memory";
      mkdirSync(join(root, name));
      const path = join(root, name);
      return { path, limit: "memory.limit_in_bytes", usage: "memory.usage_in_bytes" };
    },
  ];
  for (const attempt of attempts) {
    try {
      const group = attempt();
      if (existsSync(join(group.path, group.limit))) return group;
      rmdirSync(group.path);
    } catch {
      // not here, or not allowed
    }
  }
  return undefined;
}

/** Removes the group once the processes in it have ended. */
async function removeGroup(group: MemoryGroup): Promise<void> {
  for (let attempt = 0; attempt < 100; attempt += 1) {
    try {
      rmdirSync(group.path);
      return;
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
}

/** Starts the app (through `launcher`, if given) with its page loaded and its screens noted. */
async function startWatchedApp(launcher: string[] = []): Promise<RunningApp> {
  const app = await startApp(undefined, undefined, {}, launcher);
  await waitForPage(app.session);
  await noteScreens(app.session);
  return app;
}

/** Closes the app, if it started, and removes its downloads and the media folder. */
/**
 * Drops the files on the window once it shows the drop zone and the default output folder
 * exists, and waits for them in the list. Gives the window, that folder and the page's processes.
 */
async function dropOnReadyWindow(
  app: RunningApp,
  files: string[],
): Promise<{ window: string; outputFolder: string; webProcesses: number[] }> {
  const { session } = app;
  const window = await windowOfProcess(app.pid);
  await waitForText(session, "Drop files here or click to browse");
  const outputFolder = join(app.downloads, "Pelquin");
  await waitFor("the default output folder", async () => existsSync(outputFolder), 10_000);
  const webProcesses = webKitChildren(app.pid);
  expect(webProcesses.length).toBeGreaterThanOrEqual(2);

  const dropZone = await screenPointOf(session, window, "Drop files here or click to browse");
  await dragFiles(files, dropZone);
  const listed = async () => (await textsOf(session, "li")).length === files.length;
  await waitFor("the dropped files in the list", listed, 15_000);
  return { window, outputFolder, webProcesses };
}

describe("a job's tools under a memory shortage", () => {
  let app: RunningApp;
  let media: string;

  beforeAll(async () => {
    media = mkdtempSync(join(tmpdir(), "pelquin-memory-"));
    for (let index = 1; index <= 6; index += 1) noisePhoto(join(media, `photo ${index}.jpg`));
    tinyImage(join(media, "small.png"));
    app = await startWatchedApp();
  });

  afterAll(() => closeAndRemove(app, media));

  test("are the kernel's first choice, ahead of the page, which shows the summary", async () => {
    const { session } = app;
    const files = readdirSync(media).map((name) => join(media, name));
    const { window, outputFolder, webProcesses } = await dropOnReadyWindow(app, files);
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

describe("a job in a memory group too small for its encoder", () => {
  let app: RunningApp | undefined;
  let media: string;
  let group: MemoryGroup | undefined;

  beforeAll(async () => {
    media = mkdtempSync(join(tmpdir(), "pelquin-shortage-"));
    hugePhoto(join(media, "huge.jpg"));
    tinyImage(join(media, "small.png"));
    group = memoryGroup(`pelquin-e2e-${process.pid}`);
    if (!group) return;
    // Started in the group, so that all the memory of the app and its page counts there.
    const procs = join(group.path, "cgroup.procs");
    app = await startWatchedApp(["/bin/sh", "-c", `echo $$ > ${procs} && exec "$0" "$@"`]);
  });

  afterAll(async () => {
    await closeAndRemove(app, media);
    if (group) await removeGroup(group);
  });

  test("loses the encoder, not the page: the summary names the file that failed", async (context) => {
    if (!app || !group) {
      console.log("no memory group can be made on this machine: not run");
      context.skip();
      return;
    }
    const { session } = app;
    const huge = join(media, "huge.jpg");
    const { window, outputFolder, webProcesses } = await dropOnReadyWindow(app, [
      huge,
      join(media, "small.png"),
    ]);
    // Room for the page and the app, not for the encoder.
    const used = Number(readFileSync(join(group.path, group.usage), "utf8"));
    writeFileSync(join(group.path, group.limit), String(used + 150 * 1024 * 1024));
    await clickText(session, window, "Compress All");

    await waitForText(session, "Compression Complete!", { selector: "h1", timeoutMs: 120_000 });
    await waitForText(session, "1 file could not be compressed", { selector: "h2" });
    expect(await textsOf(session, "li")).toEqual([huge]);
    expect(webProcesses.filter((pid) => hasEnded(pid))).toEqual([]);
    expect(readdirSync(outputFolder)).toEqual(["small.jpg"]);
    expect(await invoke(session, "get_folder_size", { folderPath: media })).toMatchObject({
      ok: true,
    });
  }, 180_000);
});
