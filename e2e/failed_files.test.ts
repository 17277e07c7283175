import {
  chmodSync,
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  realpathSync,
  statSync,
  symlinkSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import {
  appBinary,
  closeAndRemove,
  invoke,
  startApp,
  waitForPage,
  type RunningApp,
} from "./support/app";
import { noisePhoto, shortClip, tinyImage } from "./support/media";
import {
  clickText,
  findText,
  noteScreens,
  pageText,
  saveStillScreenshot,
  screenNotes,
  screenPointOf,
  textsOf,
  valueUnder,
  waitFor,
  waitForText,
} from "./support/screen";
import { dragFiles, windowOfProcess } from "./support/x11";

/**
 * A copy of the build's executable in a folder of its own, whose resources hold the build's
 * tools but the encoder: the app finds its tools beside the executable it runs from.
 */
function buildWithoutEncoder(): string {
  const built = realpathSync(appBinary);
  const folder = mkdtempSync(join(tmpdir(), "pelquin-no-encoder-"));
  const binary = join(folder, "pelquin");
  copyFileSync(built, binary);
  chmodSync(binary, 0o755);
  mkdirSync(join(folder, "resources"));
  for (const tool of ["ffprobe.exe", "mediainfo.exe"]) {
    symlinkSync(join(dirname(built), "resources", tool), join(folder, "resources", tool));
  }
  return binary;
}

describe("a run whose encoder is missing", () => {
  let build: string | undefined;
  let media: string;
  let app: RunningApp;
  let window: string;

  beforeAll(async () => {
    build = buildWithoutEncoder();
    media = mkdtempSync(join(tmpdir(), "pelquin-failed-"));
    tinyImage(join(media, "s.png"));
    noisePhoto(join(media, "holiday.jpg"));
    shortClip(join(media, "v.mp4"));
    app = await startApp(undefined, build);
    await waitForPage(app.session);
    await noteScreens(app.session);
    window = await windowOfProcess(app.pid);
  });

  afterAll(() => closeAndRemove(app, media, build && dirname(build)));

  test("ends on the results screen naming the files that failed, without the popup", async () => {
    const { session } = app;
    await waitForText(session, "Drop files here or click to browse");
    const outputFolder = join(app.downloads, "Pelquin");
    await waitFor("the default output folder", async () => existsSync(outputFolder), 10_000);

    const failed = [join(media, "holiday.jpg"), join(media, "v.mp4")];
    const dropZone = await screenPointOf(session, window, "Drop files here or click to browse");
    await dragFiles([join(media, "s.png"), ...failed], dropZone);
    const listed = async () => (await textsOf(session, "li")).length === 3;
    await waitFor("the dropped files in the list", listed, 15_000, () => pageText(session));
    await clickText(session, window, "Compress All");

    await waitForText(session, "Compression Complete!", { selector: "h1", timeoutMs: 90_000 });
    await waitForText(session, "2 files could not be compressed", { selector: "h2" });
    await saveStillScreenshot(session, "failed-files-results");
    expect((await textsOf(session, "li")).sort()).toEqual(failed);
    expect(await valueUnder(session, "Images Compressed")).toBe("0");
    expect(await valueUnder(session, "Videos Compressed")).toBe("0");
    expect(await valueUnder(session, "Files Copied")).toMatch(/^1 \(/);
    // The failed inputs left nothing behind; the small one is only copied.
    expect(readdirSync(outputFolder)).toEqual(["s.jpg"]);

    // Every heading the page has shown, so a popup that came and went is seen too.
    const headings = (await screenNotes(session)).map((note) => note.headings);
    const popups = headings.filter((text) => text.includes("Already Compressed"));
    expect(popups, headings.join(" / ")).toEqual([]);
    expect(await findText(session, "Already Compressed")).toBeNull();

    // The back end still answers (a stop request here would stop the next run at once).
    const copied = statSync(join(outputFolder, "s.jpg")).size;
    expect(await invoke(session, "get_folder_size", { folderPath: outputFolder })).toEqual({
      ok: true,
      value: copied,
    });
  }, 150_000);

  test("a long list of failures scrolls and leaves the whole screen in the window", async () => {
    // Goes on from the results screen of the test before.
    const { session } = app;
    await clickText(session, window, "Done");
    const many = Array.from({ length: 14 }, (_, index) => join(media, `photo ${index + 1}.jpg`));
    for (const photo of many) copyFileSync(join(media, "holiday.jpg"), photo);
    const dropZone = await screenPointOf(session, window, "Drop files here or click to browse");
    await dragFiles(many, dropZone);
    const listed = async () => (await textsOf(session, "li")).length === many.length;
    await waitFor("the dropped files in the list", listed, 15_000, () => pageText(session));
    await clickText(session, window, "Compress All");

    await waitForText(session, "14 files could not be compressed", {
      selector: "h2",
      timeoutMs: 90_000,
    });
    await saveStillScreenshot(session, "failed-files-long");
    expect((await textsOf(session, "li")).sort()).toEqual([...many].sort());
    const layout = await session.evaluate<Record<string, number>>(`
      const list = document.querySelector("h2 + div");
      const done = [...document.querySelectorAll("button")]
        .find((button) => button.textContent.trim() === "Done");
      return {
        hidden: list.scrollHeight - list.clientHeight,
        badgeTop: document.querySelector("svg").getBoundingClientRect().top,
        doneBottom: done.getBoundingClientRect().bottom,
        footerTop: document.querySelector("footer").getBoundingClientRect().top,
      };`);
    expect(layout.hidden).toBeGreaterThan(0);
    expect(layout.badgeTop).toBeGreaterThanOrEqual(0);
    expect(layout.doneBottom).toBeLessThanOrEqual(layout.footerTop!);
  }, 150_000);
});
