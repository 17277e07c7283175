import { randomBytes } from "node:crypto";
import { copyFileSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { appForSuite, invoke } from "./support/app";
import { shortClip, tinyImage } from "./support/media";
import {
  clickText,
  saveStillScreenshot,
  screenPointOf,
  textsOf,
  waitFor,
  waitForText,
} from "./support/screen";
import { dragFiles, windowOfProcess } from "./support/x11";

type Shown = { text: string; title: string; inOrder: boolean; lines: number };

// Page side: for every shown element of the selector, its text and tooltip, whether its
// characters are drawn left to right in the order they are stored, and on how many lines.
const SHOWN = `
  return [...document.querySelectorAll(args[0])]
    .filter((element) => element.getClientRects().length > 0)
    .map((element) => {
      const lefts = [];
      const tops = new Set();
      const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        for (let i = 0; i < node.length; i += 1) {
          const range = document.createRange();
          range.setStart(node, i);
          range.setEnd(node, i + 1);
          const box = range.getBoundingClientRect();
          if (box.width === 0) continue;
          lefts.push(box.left);
          tops.add(Math.round(box.top));
        }
      }
      const inOrder = lefts.every((left, i) => i === 0 || left >= lefts[i - 1]);
      const titled = element.closest("[title]");
      return { text: element.textContent, title: titled ? titled.title : "", inOrder,
               lines: tops.size };
    });`;

const mark = (code: number) => `\\u{${code.toString(16).toUpperCase()}}`;

describe("names holding controls and invisible characters", () => {
  const app = appForSuite();
  const media = mkdtempSync(join(tmpdir(), "pelquin-names-"));
  const names = {
    override: "invoice\u202Efdp.jpg",
    wholeOverride: "\u202Ereversed-whole-name.mp4",
    separator: "broken-ps\u2029sep.jpg",
    zeroWidth: "pho\u200Bto.jpg",
  };
  const shown = {
    override: `invoice${mark(0x202e)}fdp.jpg`,
    wholeOverride: `${mark(0x202e)}reversed-whole-name.mp4`,
    separator: `broken-ps${mark(0x2029)}sep.jpg`,
    zeroWidth: `pho${mark(0x200b)}to.jpg`,
  };
  const arabic = "صورة العائلة.png";
  let window: string;

  beforeAll(async () => {
    const image = tinyImage(join(media, "source.png"));
    copyFileSync(image, join(media, names.override));
    copyFileSync(image, join(media, names.zeroWidth));
    copyFileSync(image, join(media, arabic));
    shortClip(join(media, names.wholeOverride));
    // Not an image at all: the encoder fails on it.
    writeFileSync(join(media, names.separator), randomBytes(300_000));
    window = await windowOfProcess(app.pid);
  });
  afterAll(() => rmSync(media, { recursive: true, force: true }));

  test("read as on the disk in the list, the compression screen and the failures", async () => {
    const { session } = app;
    const dropZone = "Drop files here or click to browse";
    await waitForText(session, dropZone);
    const target = await screenPointOf(session, window, dropZone);
    const dropped = [...Object.values(names), arabic];
    await dragFiles(dropped.map((name) => join(media, name)), target);
    const listed = async () => (await textsOf(session, "li")).length === dropped.length;
    await waitFor("the dropped files", listed, 15_000);
    await saveStillScreenshot(session, "names-list");

    const rows = await session.evaluate<Shown[]>(SHOWN, "li span[title]");
    const marked = Object.values(shown);
    expect(rows.map((row) => row.text)).toEqual([...marked, arabic]);
    expect(rows.map((row) => row.title)).toEqual([...marked, arabic]);
    for (const row of rows.slice(0, marked.length)) {
      expect(row, row.text).toMatchObject({ inOrder: true, lines: 1 });
    }

    // Every path the compression screen shows, noted as it changes.
    await session.evaluate(`
      window.__paths = new Set();
      new MutationObserver(() => {
        const line = document.querySelector(".file-path");
        if (line && line.textContent) window.__paths.add(line.textContent);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });`);
    await clickText(session, window, "Compress All");
    await waitForText(session, "Compression Complete!", { selector: "h1", timeoutMs: 90_000 });
    const paths = await session.evaluate<string[]>(`return [...window.__paths]`);
    expect(paths).toContain(join(media, shown.wholeOverride));

    await waitForText(session, "1 file could not be compressed", { selector: "h2" });
    await saveStillScreenshot(session, "names-failed");
    const failed = await session.evaluate<Shown[]>(SHOWN, "h2 + div li > .file-path");
    const path = join(media, shown.separator);
    expect(failed).toEqual([{ text: path, title: path, inOrder: true, lines: 1 }]);

    // The back end still answers.
    const outcome = await invoke(session, "get_folder_size", { folderPath: join(media, "none") });
    expect(outcome).toMatchObject({ ok: false, errorType: "string" });
  }, 150_000);
});
