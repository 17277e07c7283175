import { linkSync, mkdtempSync, readdirSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { formatBytes } from "../src/lib/format";
import { closeAndRemove, type RunningApp, startApp, waitForPage } from "./support/app";
import { tinyImage } from "./support/media";
import { clickText, pageText, screenPointOf, textsOf, valueUnder, waitFor } from "./support/screen";
import { dragFiles, windowOfProcess } from "./support/x11";

const COUNT = 5_000;
/** Far beyond a frame, far below the freezes that a list drawn whole gave at this count. */
const ANSWER_WITHIN_MS = 2_000;

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Asks the page for its screen in a loop until `done` says so; every question must be answered
 * within ANSWER_WITHIN_MS. Returns the texts seen, in order, without repeats.
 */
async function watchAnswers(app: RunningApp, done: (text: string) => boolean): Promise<string[]> {
  await app.session.setScriptTimeout(ANSWER_WITHIN_MS);
  const seen: string[] = [];
  try {
    for (;;) {
      const text = await app.session.evaluate<string>(
        `return [location.pathname, document.body.innerText.replace(/\\s+/g, " ")].join(" ")`,
      );
      if (seen.at(-1) !== text) seen.push(text);
      if (done(text)) return seen;
      await sleep(100);
    }
  } finally {
    await app.session.setScriptTimeout(30_000);
  }
}

describe(`${COUNT} files dropped on the window`, () => {
  let app: RunningApp;
  let window: string;
  let media: string;
  let paths: string[];
  let photoSize: number;

  beforeAll(async () => {
    media = mkdtempSync(join(tmpdir(), "pelquin-many-"));
    const original = tinyImage(join(media, "original.png"));
    // Named so that the list's order differs from the names' order.
    paths = Array.from({ length: COUNT }, (_, i) => join(media, `p${(i * 7919) % COUNT}-${i}.jpg`));
    for (const path of paths) linkSync(original, path);
    photoSize = statSync(original).size;
    app = await startApp();
    await waitForPage(app.session);
    window = await windowOfProcess(app.pid);
  });

  afterAll(() => closeAndRemove(app, media));

  test("are listed in drop order and compressed, the page answering throughout", async () => {
    const { session } = app;
    const zone = await screenPointOf(session, window, "Drop files here or click to browse");
    await dragFiles(paths, zone);
    await watchAnswers(app, (text) => text.includes(`Select files to compress ${COUNT}`));

    const rowText = (path: string) => `${path.slice(media.length + 1)}${formatBytes(photoSize)}`;
    const rows = () => textsOf(session, "li");
    const firstRows = await rows();
    expect(firstRows.length).toBeLessThan(100);
    expect(firstRows).toEqual(paths.slice(0, firstRows.length).map(rowText));
    // Scrolled to its end, the list shows the last files dropped.
    await session.evaluate(`const view = document.querySelector("ul").parentElement;
      view.scrollTop = view.scrollHeight;
      const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
      await frame();
      await frame();`);
    const lastRows = await rows();
    expect(lastRows).toEqual(paths.slice(COUNT - lastRows.length).map(rowText));

    // Every count the screen shows while the job runs, however quick the job is.
    await session.evaluate(`const [total] = args;
      const count = new RegExp("(\\\\d+)/" + total);
      window.__counts = new Set();
      new MutationObserver(() => {
        const shown = count.exec(document.body.textContent ?? "");
        if (shown) window.__counts.add(shown[1]);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });`, COUNT);
    await clickText(session, window, "Compress All");
    const seen = await watchAnswers(app, (text) => text.startsWith("/results"));
    // The count moved on screen while the job ran.
    const counts = await session.evaluate<string[]>("return [...window.__counts]");
    expect(counts.length, seen.join("\n")).toBeGreaterThan(1);
    await waitFor("the results", () => valueUnder(session, "Files Copied"), 10_000, () =>
      pageText(session),
    );
    expect(await valueUnder(session, "Files Copied")).toMatch(new RegExp(`^${COUNT} \\(`));
    expect(readdirSync(join(app.downloads, "Pelquin"))).toHaveLength(COUNT);
  }, 600_000);
});
