import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { appForSuite, invoke } from "./support/app";
import { longClip } from "./support/media";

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
