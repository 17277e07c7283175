import { linkSync, mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, test } from "vitest";
import { childrenOf, startApp, waitForPage, type RunningApp } from "../../e2e/support/app";
import { noisePhoto, tinyImage } from "../../e2e/support/media";
import { clickText, pageText, screenPointOf, waitFor, waitForText } from "../../e2e/support/screen";
import { dragFiles, windowOfProcess } from "../../e2e/support/x11";

// Measured through the real window: a 10 ms timer chain in the page notes every gap longer than
// it should be (a stall of the page's main thread), and a mutation observer notes the moment
// the list first shows the wanted count.

const TICK_MS = 10;
const LIST_TIMEOUT_MS = 900_000;
const SETTLE_MS = 2_000;
const SETTINGS = { quality: "great", size: "reduced", speed: "super-fast" };

const PROBE = `
  const [want] = args;
  const probe = { longest: 0, stalls: [], droppedAt: null, shownAt: null, want };
  window.__bench = probe;
  let last = performance.now();
  const tick = () => {
    const now = performance.now();
    const stall = now - last - ${TICK_MS};
    if (stall > probe.longest) probe.longest = stall;
    if (stall > 20) probe.stalls.push([performance.timeOrigin + now, stall]);
    last = now;
    setTimeout(tick, ${TICK_MS});
  };
  setTimeout(tick, ${TICK_MS});
  await window.__shell.listen("shell:drag-drop", () => {
    probe.droppedAt ??= performance.timeOrigin + performance.now();
  });
  const shown = () => document.querySelector("li") !== null &&
    [...document.querySelectorAll("span")].some((span) => span.textContent === String(probe.want));
  new MutationObserver(() => {
    if (probe.shownAt !== null || probe.want === null || !shown()) return;
    probe.shownAt = -1;
    requestAnimationFrame(() => (probe.shownAt = performance.timeOrigin + performance.now()));
  }).observe(document.body, { subtree: true, childList: true, characterData: true });`;

type Stall = [at: number, ms: number];

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** The longest stall that ended between the two moments (epoch ms). */
async function longestStall(app: RunningApp, from: number, to: number): Promise<number> {
  const stalls = await app.session.evaluate<Stall[]>("return window.__bench.stalls");
  return Math.max(0, ...stalls.filter(([at]) => at >= from && at <= to).map(([, ms]) => ms));
}

/** The resident memory of the app's web process, in MB. */
function webProcessMemoryMb(app: RunningApp): number {
  const pending = [app.pid];
  while (pending.length > 0) {
    const pid = pending.pop()!;
    const children = childrenOf(pid);
    pending.push(...children);
    const comm = readFileSync(`/proc/${pid}/comm`, "utf8").trim();
    if (comm.startsWith("WebKitWebProces")) {
      const status = readFileSync(`/proc/${pid}/status`, "utf8");
      return Number(/^VmRSS:\s+(\d+) kB/m.exec(status)?.[1]) / 1024;
    }
  }
  throw new Error("the app's web process was not found");
}

/** `count` photos of a few hundred bytes, each its own name, in a new folder. */
function photos(folder: string, count: number): string[] {
  mkdirSync(folder, { recursive: true });
  const original = tinyImage(`${folder}.png`);
  const paths = Array.from({ length: count }, (_, i) =>
    join(folder, `photo ${String(i).padStart(6, "0")}.jpg`),
  );
  for (const path of paths) linkSync(original, path);
  rmSync(original);
  return paths;
}

const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

/** The set-up of the same paths, called from the page: the median of three. */
async function setupMs(app: RunningApp, paths: string[]): Promise<number> {
  const times: number[] = [];
  for (let round = 0; round < 3; round += 1) {
    times.push(
      await app.session.evaluate<number>(
        `const [outFolderPath, filePaths, settings] = args;
         const start = performance.now();
         const call = { outFolderPath, filePaths, settings };
         await window.__shell.invoke("setup_files_compression", call);
         return performance.now() - start;`,
        join(app.downloads, "set-up only"),
        paths,
        SETTINGS,
      ),
    );
  }
  return median(times);
}

async function waitForPath(app: RunningApp, path: string, timeoutMs: number): Promise<number> {
  await waitFor(
    `the page at ${path}`,
    async () => new URL(await app.session.url()).pathname === path,
    timeoutMs,
  );
  return Date.now();
}

type Started = { app: RunningApp; window: string; media: string };

async function start(): Promise<Started> {
  const app = await startApp();
  await waitForPage(app.session);
  await app.session.setScriptTimeout(LIST_TIMEOUT_MS);
  const window = await windowOfProcess(app.pid);
  await waitForText(app.session, "Drop files here or click to browse");
  return { app, window, media: mkdtempSync(join(tmpdir(), "pelquin-files-bench-")) };
}

async function finish(started: Started | undefined): Promise<void> {
  await started?.app.close();
  for (const folder of [started?.app.downloads, started?.media]) {
    if (folder) rmSync(folder, { recursive: true, force: true });
  }
}

/** Drops the paths on the empty panel; the moments of the release and of the list shown. */
async function dropAndList(started: Started, paths: string[], listed: number) {
  const { app, window } = started;
  await app.session.evaluate("window.__bench.want = args[0]", listed);
  const zone = await screenPointOf(app.session, window, "Drop files here or click to browse");
  const released = await dragFiles(paths, zone);
  await waitFor(
    `${listed} files in the list`,
    () =>
      app.session.evaluate<number | null>(
        "return window.__bench.shownAt > 0 ? window.__bench.shownAt : null",
      ),
    LIST_TIMEOUT_MS,
    () => pageText(app.session),
  );
  const [droppedAt, shownAt] = await app.session.evaluate<[number, number]>(
    "return [window.__bench.droppedAt, window.__bench.shownAt]",
  );
  return { released, droppedAt, shownAt };
}

describe.each([10_000, 50_000])("%i dropped files", (count) => {
  let started: Started | undefined;
  beforeAll(async () => {
    started = await start();
  });
  afterAll(() => finish(started));

  test("listed, then compressed to the results screen", async () => {
    const { app, window, media } = started!;
    const paths = photos(join(media, "photos"), count);
    await sleep(SETTLE_MS);
    const emptyMemory = webProcessMemoryMb(app);
    await app.session.evaluate(PROBE, null);
    const idleFrom = Date.now();
    await sleep(3_000);
    const idleStall = await longestStall(app, idleFrom, Date.now());

    const { released, droppedAt, shownAt } = await dropAndList(started!, paths, count);
    await sleep(SETTLE_MS);
    const listedMemory = webProcessMemoryMb(app);
    const listStall = await longestStall(app, released, Date.now());
    const setup = await setupMs(app, paths);

    const pressed = Date.now();
    await clickText(app.session, window, "Compress All");
    await waitForPath(app, "/compressing", LIST_TIMEOUT_MS);
    const resultsAt = await waitForPath(app, "/results", LIST_TIMEOUT_MS);
    await sleep(SETTLE_MS);
    const jobStall = await longestStall(app, pressed, Date.now());

    const stalls = await app.session.evaluate<Stall[]>("return window.__bench.stalls");
    const moments = { released, droppedAt, shownAt, pressed, resultsAt };
    console.log(
      "stalls over 50 ms (ms after each moment): " +
        stalls
          .filter(([, ms]) => ms > 50)
          .map(([at, ms]) => {
            const after = Object.entries(moments).filter(([, moment]) => moment <= at).at(-1);
            const where = after ? `${after[0]}+${(at - after[1]).toFixed(0)}` : String(at);
            return `${ms.toFixed(0)} at ${where}`;
          })
          .join(", "),
    );
    const pick = shownAt - droppedAt;
    console.log(
      `result list n=${count} pick_ms=${pick.toFixed(0)} setup_ms=${setup.toFixed(0)} ` +
        `release_to_list_ms=${(shownAt - released).toFixed(0)} ` +
        `pick_ratio=${(pick / setup).toFixed(2)} list_stall_ms=${listStall.toFixed(0)} ` +
        `job_stall_ms=${jobStall.toFixed(0)} idle_stall_ms=${idleStall.toFixed(0)} ` +
        `memory_mb=${listedMemory.toFixed(0)} empty_memory_mb=${emptyMemory.toFixed(0)} ` +
        `job_ms=${resultsAt - pressed}`,
    );
  });
});

describe("10,000 files that could not be compressed", () => {
  const count = 10_000;
  let started: Started | undefined;
  beforeAll(async () => {
    started = await start();
  });
  afterAll(() => finish(started));

  test("on the results screen", async () => {
    const { app, window, media } = started!;
    // The photo that is compressed first gives the time to take the others away after the
    // set-up, so that each of them fails at its step.
    const first = noisePhoto(join(media, "first", "noise.jpg"));
    const folder = join(media, "photos");
    const paths = photos(folder, count);
    await app.session.evaluate(PROBE, null);
    const idleFrom = Date.now();
    await sleep(3_000);
    const idleStall = await longestStall(app, idleFrom, Date.now());
    await dropAndList(started!, [first, ...paths], count + 1);

    const pressed = Date.now();
    await clickText(app.session, window, "Compress All");
    await waitForPath(app, "/compressing", LIST_TIMEOUT_MS);
    renameSync(folder, `${folder} gone`);
    const resultsAt = await waitForPath(app, "/results", LIST_TIMEOUT_MS);
    await waitForText(app.session, `${count} files could not be compressed`, { selector: "h2" });
    const shownAt = Date.now();
    await sleep(SETTLE_MS);
    const stall = await longestStall(app, pressed, Date.now());
    console.log(
      `result failed n=${count} results_stall_ms=${stall.toFixed(0)} ` +
        `idle_stall_ms=${idleStall.toFixed(0)} shown_ms=${shownAt - resultsAt} ` +
        `job_ms=${resultsAt - pressed}`,
    );
  });
});
