import { execFileSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { appForSuite, encoderOf, eventually, invoke, waitForPage } from "./support/app";
import { longClip, noisePhoto, tinyImage } from "./support/media";

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// Each confirmation box holds its call's reply until a key answers it. Boxes opened in batches
// some seconds apart hold replies of messages that WebKit read in different script contexts,
// each of which it drops a while after the message came; settling them later, out of order, must
// neither crash the app nor lose an answer.
const BATCHES = Number(process.env.PELQUIN_HELD_BATCHES ?? 2);
const PER_BATCH = 5;
const BATCH_SPACING_MS = 12_000;

function xdotool(...args: string[]): string {
  return execFileSync("xdotool", args, { encoding: "utf8" });
}

function boxNamed(title: string): string | undefined {
  try {
    const ids = xdotool("search", "--onlyvisible", "--name", `^${title}$`);
    return ids.trim().split("\n")[0] || undefined;
  } catch {
    return undefined; // xdotool exits non-zero while nothing matches
  }
}

async function waitFor<T>(what: string, probe: () => T | undefined, timeoutMs = 15_000): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const found = probe();
    if (found !== undefined) return found;
    await sleep(100);
  }
  throw new Error(`${what} did not happen`);
}

/** Answers the box with the key (Return accepts, Escape declines) and waits until it is gone. */
async function answerBox(title: string, key: string): Promise<void> {
  const box = await waitFor(`the box ${title} opening`, () => boxNamed(title));
  xdotool("windowfocus", "--sync", box);
  xdotool("key", key);
  await waitFor(`the box ${title} closing`, () => (boxNamed(title) ? undefined : true));
}

describe("replies held for a long time", () => {
  const app = appForSuite();
  let media: string;

  beforeAll(() => {
    media = mkdtempSync(join(tmpdir(), "pelquin-held-"));
    mkdirSync(join(media, "Trip"));
    longClip(join(media, "Trip", "clip.mp4"), 20);
  });

  afterAll(() => rmSync(media, { recursive: true, force: true }));

  const answersWindowTitle = async () =>
    expect(await invoke(app.session, "plugin:window|title", { label: null })).toEqual({
      ok: true,
      value: "Pelquin",
    });

  /** Runs a compression job of the folder, held until it is stopped, and answers its summary. */
  const compressionHeldFor = async (ms: number) => {
    const scanned = await invoke(app.session, "scan_folder", { folderPath: join(media, "Trip") });
    expect(scanned).toMatchObject({ ok: true, value: { video_count: 1 } });
    await app.session.evaluate(`
      window.compressionAnswer = undefined;
      window.__shell.invoke("start_compression").then(
        (value) => (window.compressionAnswer = { value }), (error) => (window.compressionAnswer = { error }));`);
    return async () => {
      await sleep(ms);
      expect(await invoke(app.session, "stop_compression")).toEqual({ ok: true, value: null });
      return app.session.evaluate<unknown>(`
        while (!window.compressionAnswer) await new Promise((resolve) => setTimeout(resolve, 50));
        return window.compressionAnswer;`);
    };
  };

  test(
    "settle in mixed order with the app alive and answering",
    async () => {
      await app.session.evaluate(`
        window.heldAnswers = [];
        window.progress = 0;
        await window.__shell.listen("compression:progress", () => (window.progress += 1));`);
      const count = BATCHES * PER_BATCH;
      for (let batch = 0; batch < BATCHES; batch += 1) {
        const stopCompression = await compressionHeldFor(BATCH_SPACING_MS);
        await app.session.evaluate(
          `const [first, last] = args;
           for (let i = first; i < last; i += 1) {
             window.__shell.invoke("plugin:dialog|confirm", { message: "held " + i, title: "held " + i })
               .then((value) => (window.heldAnswers[i] = { value }), (error) => (window.heldAnswers[i] = { error }));
           }`,
          batch * PER_BATCH,
          (batch + 1) * PER_BATCH,
        );
        await answersWindowTitle();
        expect(await stopCompression()).toMatchObject({ value: { stopped_manually: expect.any(Boolean) } });
      }
      expect(await app.session.evaluate("return window.progress")).toBeGreaterThan(0);
      await sleep(BATCH_SPACING_MS);

      // Only the newest box takes keys: the boxes settle newest first, after the compressions.
      for (let i = count - 1; i >= 0; i -= 1) {
        await answerBox(`held ${i}`, i % 2 ? "Escape" : "Return");
        await answersWindowTitle();
      }
      const answers = await app.session.evaluate<unknown[]>(`
        while (window.heldAnswers.filter(Boolean).length < args[0]) {
          await new Promise((resolve) => setTimeout(resolve, 50));
        }
        return window.heldAnswers;`, count);
      expect(answers).toEqual(Array.from({ length: count }, (_, i) => ({ value: i % 2 === 0 })));
      await sleep(BATCH_SPACING_MS);
      expect(() => process.kill(app.pid, 0)).not.toThrow();
      expect(await invoke(app.session, "stop_folder_scan")).toEqual({ ok: true, value: null });
    },
    BATCHES * (BATCH_SPACING_MS + 30_000) + 90_000,
  );
});

describe("a call held across a reload", () => {
  const app = appForSuite();

  test("settles after its page is gone, and the new page's calls are answered", async () => {
    await app.session.evaluate(`
      window.__shell.invoke("plugin:dialog|confirm", { message: "across", title: "across" });`);
    await waitFor("the box across opening", () => boxNamed("across"));
    await app.session.navigate("app://localhost/");
    await waitForPage(app.session);
    await app.session.evaluate(`
      window.answers = [];
      for (const cmd of ["stop_compression", "nope"]) {
        window.__shell.invoke(cmd).then((value) => answers.push({ value }), (error) => answers.push({ error }));
      }`);
    await answerBox("across", "Return");
    expect(await invoke(app.session, "plugin:window|title", { label: null })).toEqual({
      ok: true,
      value: "Pelquin",
    });
    const answers = await app.session.evaluate<unknown[]>("return window.answers");
    expect(answers).toHaveLength(2);
    expect(answers).toEqual(
      expect.arrayContaining([{ value: null }, { error: "Command nope not found" }]),
    );
  });
});

// Jobs whose answers wait while the encoder is paused, with calls arriving all the while and the
// job's progress events around them. The suite runs a short form; PELQUIN_HELD_JOBS and
// PELQUIN_HELD_SECONDS ("least-most") make it a long session.
const JOBS = Number(process.env.PELQUIN_HELD_JOBS ?? 2);
const [LEAST_HOLD_S = 30, MOST_HOLD_S = LEAST_HOLD_S] = (process.env.PELQUIN_HELD_SECONDS ?? "30")
  .split("-")
  .map(Number);
const CALL_SPACING_MS = 2_500;

describe("compression answers held for minutes", () => {
  const app = appForSuite();
  let media: string;
  let trip: string;

  beforeAll(() => {
    media = mkdtempSync(join(tmpdir(), "pelquin-held-jobs-"));
    trip = join(media, "Trip");
    for (let i = 0; i < 12; i += 1) noisePhoto(join(trip, `photo ${i}.jpg`));
    for (let i = 0; i < 32; i += 1) tinyImage(join(trip, `small ${i}.png`));
    longClip(join(trip, "clip.mp4"), 3);
    // Big enough to be compressed, which fails.
    const broken = Buffer.concat([Buffer.from([0xff, 0xd8, 0xff]), randomBytes(300_000)]);
    writeFileSync(join(trip, "broken.jpg"), broken);
  });

  afterAll(() => rmSync(media, { recursive: true, force: true }));

  /** Runs one job of the folder, its answer held while the encoder is stopped for `holdMs`. */
  const heldJob = async (holdMs: number) => {
    const scanned = await invoke(app.session, "scan_folder", { folderPath: trip });
    expect(scanned).toMatchObject({ ok: true, value: { video_count: 1 } });
    await app.session.evaluate(
      `window.jobAnswer = undefined;
       window.sizes = [];
       window.sizeCalls = setInterval(() => window.__shell.invoke("get_folder_size", { folderPath: args[0] })
         .then((size) => window.sizes.push(size), (error) => window.sizes.push({ error })), args[1]);
       window.__shell.invoke("start_compression").then(
         (value) => (window.jobAnswer = { value }), (error) => (window.jobAnswer = { error }));`,
      trip,
      CALL_SPACING_MS,
    );
    const pid = app.pid;
    const encoder = await eventually(() => encoderOf(pid), "the encoding");
    process.kill(encoder, "SIGSTOP");
    await sleep(holdMs);
    expect(() => process.kill(pid, 0), "the app lives through the hold").not.toThrow();
    process.kill(encoder, "SIGCONT");
    let answer: { value?: unknown; error?: unknown } | null = null;
    while (answer === null) {
      await sleep(250);
      answer = await app.session.evaluate("return window.jobAnswer ?? null");
    }
    const sizes = await app.session.evaluate<unknown[]>(
      "clearInterval(window.sizeCalls); return window.sizes",
    );
    rmSync(join(media, "Trip_compressed"), { recursive: true, force: true });
    return { answer, sizes };
  };

  test(
    "settle, and the app lives on and answers",
    async () => {
      await app.session.evaluate(`
        window.progress = 0;
        await window.__shell.listen("compression:progress", () => (window.progress += 1));`);
      for (let job = 0; job < JOBS; job += 1) {
        const holdS = LEAST_HOLD_S + Math.random() * (MOST_HOLD_S - LEAST_HOLD_S);
        const { answer, sizes } = await heldJob(holdS * 1000);
        expect(answer).toMatchObject({
          value: {
            compressed_images: 12,
            copied_files: 32,
            failed_files: [expect.stringContaining("broken.jpg")],
          },
        });
        expect(sizes.length).toBeGreaterThanOrEqual(Math.floor((holdS * 1000) / CALL_SPACING_MS) - 1);
        expect(sizes.every((size) => typeof size === "number")).toBe(true);
        expect(() => process.kill(app.pid, 0)).not.toThrow();
        console.log(`job ${job + 1} of ${JOBS} settled after a hold of ${holdS.toFixed(0)} s`);
      }
      expect(await app.session.evaluate("return window.progress")).toBeGreaterThanOrEqual(JOBS * 46);
      expect(await invoke(app.session, "stop_folder_scan")).toEqual({ ok: true, value: null });
    },
    JOBS * (MOST_HOLD_S * 1000 + 120_000) + 60_000,
  );
});
