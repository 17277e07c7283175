import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, test } from "vitest";
import { childrenOf, startApp, waitForPage, type RunningApp } from "../../e2e/support/app";
import { chooseInFileDialog, visibleWindows } from "../../e2e/support/file_dialog";
import { noisePhoto, shortClip, tinyImage } from "../../e2e/support/media";
import { clickText, screenPointOf, waitFor, waitForText } from "../../e2e/support/screen";
import { dragFiles, windowOfProcess } from "../../e2e/support/x11";

// One session of jobs back to back, taking turns on the two roads: files dropped on the files
// panel, and a folder chosen in the dialog and scanned. Each job has photos above the copy
// limit, small ones that are copied, short videos and a file that fails. The web process's
// resident memory is read a while after each job, on the dashboard again.

// PELQUIN_SESSION_JOBS shortens the session for a quick look at the slope.
const JOBS = Number(process.env.PELQUIN_SESSION_JOBS ?? 30);
const PHOTOS = 12;
const SMALL = 5;
const CLIPS = 3;
const JOB_TIMEOUT_MS = 300_000;
const SETTLE_MS = 3_000;

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function webProcess(app: RunningApp): number {
  const pending = [app.pid];
  while (pending.length > 0) {
    const pid = pending.pop()!;
    pending.push(...childrenOf(pid));
    if (readFileSync(`/proc/${pid}/comm`, "utf8").startsWith("WebKitWebProces")) return pid;
  }
  throw new Error("the app's web process was not found");
}

/** Resident memory in MB, and its anonymous part. */
function memoryMb(pid: number): { rss: number; anonymous: number } {
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
  const field = (name: string) =>
    Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(rollup)?.[1]) / 1024;
  return { rss: field("Rss"), anonymous: field("Anonymous") };
}

/** The media of one job, in a folder of its own. */
function album(folder: string): string[] {
  mkdirSync(folder, { recursive: true });
  const photo = noisePhoto(join(folder, "photo 0.jpg"));
  const paths = [photo];
  for (let i = 1; i < PHOTOS; i += 1) {
    const copy = join(folder, `photo ${i}.jpg`);
    writeFileSync(copy, readFileSync(photo));
    paths.push(copy);
  }
  for (let i = 0; i < SMALL; i += 1) paths.push(tinyImage(join(folder, `small ${i}.png`)));
  for (let i = 0; i < CLIPS; i += 1) paths.push(shortClip(join(folder, `clip ${i}.mp4`)));
  const broken = join(folder, "broken.jpg");
  writeFileSync(broken, "not a picture at all");
  paths.push(broken);
  return paths;
}

async function waitForPath(app: RunningApp, path: string): Promise<void> {
  await waitFor(
    `the page at ${path}`,
    async () => new URL(await app.session.url()).pathname === path,
    JOB_TIMEOUT_MS,
  );
}

/** Takes away what a job wrote: the files road's output and the folder road's. */
function clearOutputs(app: RunningApp, media: string): void {
  const output = join(app.downloads, "Pelquin");
  for (const made of readdirSync(output)) rmSync(join(output, made), { recursive: true });
  for (const made of readdirSync(media)) {
    if (made !== "album") rmSync(join(media, made), { recursive: true });
  }
}

describe("a long session", () => {
  let app: RunningApp;
  let media: string;
  beforeAll(async () => {
    media = mkdtempSync(join(tmpdir(), "pelquin-session-bench-"));
    app = await startApp();
    await waitForPage(app.session);
  });
  afterAll(async () => {
    await app?.close();
    for (const folder of [app?.downloads, media]) {
      if (folder) rmSync(folder, { recursive: true, force: true });
    }
  });

  test(`${JOBS} jobs on both roads`, async () => {
    const folder = join(media, "album");
    const paths = album(folder);
    const window = await windowOfProcess(app.pid);
    const web = webProcess(app);
    await waitForText(app.session, "Drop files here or click to browse");
    const after: { rss: number; anonymous: number }[] = [];
    for (let job = 1; job <= JOBS; job += 1) {
      if (job % 2 === 1) {
        const zone = await screenPointOf(app.session, window, "Drop files here or click to browse");
        await dragFiles(paths, zone);
        await clickText(app.session, window, "Compress All");
      } else {
        await clickText(app.session, window, "Folders");
        const shown = visibleWindows(app.pid);
        await clickText(app.session, window, "Select Folder");
        await chooseInFileDialog(app.pid, shown, folder);
        await waitForPath(app, "/scan-results");
        await clickText(app.session, window, "Start Compression");
      }
      await waitForPath(app, "/results");
      await clickText(app.session, window, "Done");
      await waitForText(app.session, "Drop files here or click to browse");
      // Off the buttons, so that the next click is a move of the pointer.
      execFileSync("xdotool", ["mousemove", "1270", "1000"]);
      clearOutputs(app, media);
      await sleep(SETTLE_MS);
      const memory = memoryMb(web);
      after.push(memory);
      console.log(`job ${job}: ${memory.rss.toFixed(1)} MB (anonymous ${memory.anonymous.toFixed(1)})`);
    }
    const first = after[0]!.rss;
    const last = after.at(-1)!.rss;
    console.log(
      `result session jobs=${JOBS} first_mb=${first.toFixed(1)} last_mb=${last.toFixed(1)} ` +
        `growth_mb=${(last - first).toFixed(1)} ` +
        `per_job_mb=${((last - first) / (JOBS - 1)).toFixed(2)}`,
    );
  });
});
