import { randomBytes } from "node:crypto";
import { mkdtempSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { closeAndRemove, invoke, startApp, waitForPage, type RunningApp } from "./support/app";
import { chooseInFileDialog } from "./support/file_dialog";
import { shortClip, tinyImage } from "./support/media";
import {
  clickText,
  saveStillScreenshot,
  screenPointOf,
  waitForText,
} from "./support/screen";
import { dragFiles, windowOfProcess } from "./support/x11";

type Placement = { inView: boolean; hit: boolean; clippedScroll: boolean; top: number };

// Page side: the innermost shown element (of the selector) whose text is exactly args[1], brought
// into view the way a user scrolls to it (scrolling containers only), and whether it then lies
// inside the window above the footer and takes a click at its centre. With args[2] false it is
// only measured where it is. The screen's entrances end first: its blocks rise into place.
const PLACE = `
  const [selector, text, scroll] = args;
  const entering = document.getAnimations()
    .filter((animation) => animation.effect?.getTiming().iterations !== Infinity);
  await Promise.all(entering.map((animation) => animation.finished.catch(() => undefined)));
  const textOf = (element) => element.textContent.replace(/\\s+/g, " ").trim();
  const matches = [...document.querySelectorAll(selector)]
    .filter((element) => element.getClientRects().length > 0 && textOf(element) === text);
  const element = matches.find((candidate) => !matches.some(
    (other) => other !== candidate && candidate.contains(other)));
  if (!element) return null;
  if (scroll) element.scrollIntoView({ block: "nearest", inline: "nearest" });
  const box = element.getBoundingClientRect();
  const bottom = document.querySelector("footer")?.getBoundingClientRect().top ?? innerHeight;
  const inView = box.top >= 0 && box.left >= 0 && box.bottom <= bottom && box.right <= innerWidth;
  const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
  let clippedScroll = false;
  for (let node = element.parentElement; node; node = node.parentElement) {
    const clips = getComputedStyle(node).overflowY === "hidden";
    if (clips && node.scrollTop > 0) clippedScroll = true;
  }
  return { inView, hit: hit !== null && element.contains(hit), clippedScroll, top: box.top };`;

// Page side: per selection list, the width its chosen option's text needs and the width it has.
const SELECT_TEXTS = `
  return [...document.querySelectorAll("select")].map((select) => {
    const style = getComputedStyle(select);
    const context = document.createElement("canvas").getContext("2d");
    context.font = [style.fontWeight, style.fontSize, style.fontFamily].join(" ");
    const padding = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
    const room = select.clientWidth - padding;
    return { text: select.selectedOptions[0].text,
             needs: context.measureText(select.selectedOptions[0].text).width, room };
  });`;

async function placement(app: RunningApp, text: string, selector: string, scroll = true) {
  const found = await app.session.evaluate<Placement | null>(PLACE, selector, text, scroll);
  expect(found, `"${text}" is on the screen`).not.toBeNull();
  return found as Placement;
}

/** The control can be brought into view by scrolling and takes a click there. */
async function expectReachable(app: RunningApp, text: string, selector = "button") {
  const found = await placement(app, text, selector);
  expect(found, `"${text}" once scrolled to`).toMatchObject({
    inView: true,
    hit: true,
    clippedScroll: false,
  });
}

describe.each(["1", "1.25", "1.5"])("at the text scale %s", (scale) => {
  let app: RunningApp;
  let window: string;
  let media: string;

  beforeAll(async () => {
    media = mkdtempSync(join(tmpdir(), "pelquin-scale-"));
    tinyImage(join(media, "small.png"));
    // Not an image at all: the encoder fails on it.
    writeFileSync(join(media, "broken.jpg"), randomBytes(300_000));
    shortClip(join(media, "a.mp4"));
    shortClip(join(media, "b.mp4"));
    app = await startApp(undefined, undefined, { GDK_DPI_SCALE: scale });
    await waitForPage(app.session);
    window = await windowOfProcess(app.pid);
  });
  afterAll(() => closeAndRemove(app, media));

  test("the page is zoomed by the scale", async () => {
    const size = await app.session.evaluate<number[]>(`return [innerWidth, innerHeight]`);
    const window = size.map((length) => length * Number(scale));
    expect(window[0]).toBeCloseTo(1000, -1);
    expect(window[1]).toBeCloseTo(700, -1);
  });

  test("a folder job keeps every control reachable and shows its failure", async () => {
    const { session } = app;
    await clickText(session, window, "Folders");
    await saveStillScreenshot(session, `scale-${scale}-folders`);
    await expectReachable(app, "Select Folder");
    await clickText(session, window, "Select Folder");
    await chooseInFileDialog(app.pid, window, media);

    await waitForText(session, "Scan Results", { selector: "h1", timeoutMs: 30_000 });
    await saveStillScreenshot(session, `scale-${scale}-scan-results`);
    await expectReachable(app, "Back");
    await expectReachable(app, "Start Compression");
    await clickText(session, window, "Start Compression");

    await waitForText(session, "Currently processing:", { timeoutMs: 20_000 });
    await expectReachable(app, "Stop Compression");

    await waitForText(session, "Compression Complete!", { selector: "h1", timeoutMs: 90_000 });
    await saveStillScreenshot(session, `scale-${scale}-results`);
    // In sight as the screen opens, before anything is scrolled.
    const heading = await placement(app, "1 file could not be compressed", "h2", false);
    const firstPath = await placement(app, join(media, "broken.jpg"), "li", false);
    expect([heading.inView, firstPath.inView]).toEqual([true, true]);
    await expectReachable(app, "Open Folder");
    await expectReachable(app, "Done");
    await clickText(session, window, "Done");
    await waitForText(session, "Drop files here or click to browse");
    await saveStillScreenshot(session, `scale-${scale}-dashboard`);
  }, 240_000);

  test("the files panel keeps rows in sight, whole setting texts and 'Compress All'", async () => {
    // Goes on from the dashboard that the test before returned to.
    const { session } = app;
    await expectReachable(app, "Choose Files");
    const zone = await screenPointOf(session, window, "Drop files here or click to browse");
    const files = ["small.png", "a.mp4", "b.mp4", "broken.jpg"].map((name) => join(media, name));
    await dragFiles(files, zone);
    await waitForText(session, "Compress All");
    await saveStillScreenshot(session, `scale-${scale}-files`);

    const rows = await session.evaluate<{ list: number; row: number }>(`
      const list = document.querySelector("ul");
      return { list: list.clientHeight, row: list.querySelector("li").offsetHeight };`);
    expect(rows.list).toBeGreaterThanOrEqual(3 * rows.row);
    for (const { text, needs, room } of await session.evaluate<
      { text: string; needs: number; room: number }[]
    >(SELECT_TEXTS)) {
      expect(needs, text).toBeLessThanOrEqual(room);
    }
    await expectReachable(app, "Add files");
    await expectReachable(app, "Compress All");

    // The back end still answers.
    const size = files.reduce((sum, file) => sum + statSync(file).size, 0);
    expect(await invoke(session, "get_folder_size", { folderPath: media })).toEqual({
      ok: true,
      value: size,
    });
  }, 60_000);
});
