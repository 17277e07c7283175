import { execFileSync } from "node:child_process";
import {
  existsSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { formatBytes } from "../src/lib/format";
import { type RunningApp, saveScreenshot, startApp, waitForPage } from "./support/app";
import { chooseInFileDialog } from "./support/file_dialog";
import { noisePhoto, shortClip, streamKinds, tinyImage } from "./support/media";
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
  type ScreenNote,
} from "./support/screen";
import type { Session } from "./support/webdriver";
import { dragFiles, windowOfProcess } from "./support/x11";

const ROAD_TIMEOUT_MS = 150_000;
const COMPRESSION_TIMEOUT_MS = 90_000;

type Road = { app: RunningApp; window: string; downloads: string };

/** Starts the app with fresh user folders (its Downloads folder among them). */
async function startRoad(): Promise<Road> {
  const app = await startApp();
  await waitForPage(app.session);
  await noteScreens(app.session);
  return { app, window: await windowOfProcess(app.pid), downloads: app.downloads };
}

/** Closes the app and removes the media of the road and what the app wrote to Downloads. */
async function endRoad(road: Road | undefined, media: string | undefined): Promise<void> {
  await road?.app.close();
  for (const folder of [road?.downloads, media]) {
    if (folder) rmSync(folder, { recursive: true, force: true });
  }
}

const size = (file: string) => statSync(file).size;
const sum = (files: string[]) => files.reduce((total, file) => total + size(file), 0);

function dimensions(image: string): string {
  return execFileSync(
    "ffprobe",
    ["-v", "error", "-show_entries", "stream=width,height", "-of", "csv=s=x:p=0", image],
    { encoding: "utf8" },
  ).trim();
}

/**
 * Keeps a picture of a screen that shows only for a while, once its items have mostly faded in;
 * none when it is gone by then.
 */
async function pictureOfPassingScreen(
  session: Session,
  shown: () => Promise<boolean>,
  name: string,
  settleMs: number,
): Promise<void> {
  await new Promise((resolve) => setTimeout(resolve, settleMs));
  if (await shown()) await saveScreenshot(session, name);
}

/** Waits for the compression screen, keeps its picture, then waits for the results screen. */
async function throughCompression(road: Road, name: string): Promise<void> {
  const { session } = road.app;
  const compressing = async () =>
    (await textsOf(session, "h1")).some((text) => text.startsWith("Compressing ("));
  await waitFor("the compressing screen", compressing, 20_000, () => pageText(session));
  await pictureOfPassingScreen(session, compressing, `${name}-compressing`, 700);
  await waitForText(session, "Compression Complete!", {
    selector: "h1",
    timeoutMs: COMPRESSION_TIMEOUT_MS,
  });
  await saveStillScreenshot(session, `${name}-results`);
}

type Summary = {
  original: string[];
  outputs: string[];
  images: number;
  videos: number;
  copied: string[];
};

/** The results screen shows the sizes and counts that the files on disk give. */
async function expectResults(road: Road, summary: Summary): Promise<void> {
  const { session } = road.app;
  const originalSize = sum(summary.original);
  const compressedSize = sum(summary.outputs);
  const value = (label: string) => valueUnder(session, label);
  expect(await value("Original Size")).toBe(formatBytes(originalSize));
  expect(await value("Compressed Size")).toBe(formatBytes(compressedSize));
  expect(await value("Images Compressed")).toBe(String(summary.images));
  expect(await value("Videos Compressed")).toBe(String(summary.videos));
  const copiedCount = summary.copied.length;
  expect(await value("Files Copied")).toBe(
    copiedCount > 0 ? `${copiedCount} (${formatBytes(sum(summary.copied))})` : `${copiedCount}`,
  );
  expect(await value("Time Taken")).toMatch(/^(\d+m )?\d+s$/);
  const saved = await session.evaluate<string | null>(
    `const label = [...document.querySelectorAll("span")]
       .find((element) => element.textContent === "Space Saved");
     return label?.nextElementSibling?.textContent ?? null;`,
  );
  expect(saved).toBe(formatBytes(originalSize - compressedSize));
}

/** The "Compressing (k/n)" notes, each with the percent of the files done before the k-th. */
function expectProgress(notes: ScreenNote[], total: number): void {
  const steps = notes.flatMap(({ headings, percent }) => {
    const count = /^Compressing \((\d+)\/(\d+)\)$/.exec(headings);
    return count ? [{ current: Number(count[1]), total: Number(count[2]), percent }] : [];
  });
  expect(steps.length).toBeGreaterThan(0);
  for (const step of steps) {
    expect(step.total).toBe(total);
    expect(step.percent).toBe(`${Math.round(((step.current - 1) / total) * 100)}% Complete`);
  }
  const currents = steps.map((step) => step.current);
  expect(currents).toEqual([...currents].sort((a, b) => a - b));
}

/** The screens with these headings were shown, in this order (others may come between). */
function expectHeadingsInOrder(notes: ScreenNote[], headings: string[]): void {
  const shown = [...new Set(notes.map((note) => note.headings))];
  const order = headings.map((heading) => shown.indexOf(heading));
  const message = `headings shown: ${shown.join(" / ")}`;
  expect(order.every((index) => index >= 0), message).toBe(true);
  expect(order, message).toEqual([...order].sort((a, b) => a - b));
}

describe("the folder road", () => {
  let road: Road;
  let media: string;
  let album: string;

  beforeAll(async () => {
    media = mkdtempSync(join(tmpdir(), "pelquin-roads-"));
    album = join(media, "album");
    noisePhoto(join(album, "beach.jpg"));
    noisePhoto(join(album, "day 2", "hills.jpg"));
    tinyImage(join(album, "icon.png"));
    shortClip(join(album, "clip.mp4"));
    writeFileSync(join(album, "notes.txt"), "not a picture");
    road = await startRoad();
  });

  afterAll(() => endRoad(road, media));

  test(
    "from the dashboard through the folder dialog, the scan and the compression to the results",
    async () => {
      const { session } = road.app;
      await waitForText(session, "Pelquin", { selector: "h1" });
      // Only while the welcome screen is young, judged with the pointer already on the button:
      // later its own forward may come first, and the click would land on the dashboard.
      await clickText(session, road.window, "Get Started", {
        still: () => session.evaluate<boolean>(`return performance.now() < 2500`),
      });
      await waitForText(session, "Select files to compress");
      await saveStillScreenshot(session, "dashboard-files");

      await clickText(session, road.window, "Folders");
      await waitForText(session, "Select folder with images and videos", { selector: "h2" });
      await saveStillScreenshot(session, "dashboard-folders");

      await clickText(session, road.window, "Select Folder");
      await chooseInFileDialog(road.app.pid, road.window, album);
      const scanning = async () => (await findText(session, "Scanning folder...", "h1")) !== null;
      if (await scanning()) await pictureOfPassingScreen(session, scanning, "scanning", 300);
      await waitForText(session, "Scan Results", { selector: "h1" });
      await saveStillScreenshot(session, "scan-results");

      const photos = [join(album, "beach.jpg"), join(album, "day 2", "hills.jpg")];
      const clip = join(album, "clip.mp4");
      expect(await valueUnder(session, "Images")).toBe(`2 (${formatBytes(sum(photos))})`);
      expect(await valueUnder(session, "Videos")).toBe(`1 (${formatBytes(size(clip))})`);
      const found = "Found 1 images and videos that are already compressed and will be copied";
      expect(await findText(session, found, "p")).not.toBeNull();

      await clickText(session, road.window, "Start Compression");
      await throughCompression(road, "folder");

      const output = `${album}_compressed`;
      const outputs = ["beach.jpg", join("day 2", "hills.jpg"), "clip.mp4"].map((name) =>
        join(output, name),
      );
      expect(readdirSync(output).sort()).toEqual(["beach.jpg", "clip.mp4", "day 2", "icon.jpg"]);
      expect(readdirSync(join(output, "day 2"))).toEqual(["hills.jpg"]);
      expect(readFileSync(join(output, "icon.jpg"))).toEqual(readFileSync(join(album, "icon.png")));
      // A folder job runs with the default settings, which reduce 1600×1200 to 1280×960.
      expect(dimensions(outputs[0]!)).toBe("1280x960");
      expect(streamKinds(outputs[2]!)).toEqual(["audio", "video"]);
      await expectResults(road, {
        original: [...photos, clip],
        outputs,
        images: 2,
        videos: 1,
        copied: [join(album, "icon.png")],
      });
      expect(await findText(session, "Already Compressed")).toBeNull();

      const notes = await screenNotes(session);
      expectHeadingsInOrder(notes, [
        "Pelquin",
        "Select folder with images and videos",
        "Scanning folder...",
        "Scan Results",
        "Compressing ()",
        "Compression Complete!",
      ]);
      expectProgress(notes, 4);

      await clickText(session, road.window, "Done");
      await waitForText(session, "Select files to compress");
    },
    ROAD_TIMEOUT_MS,
  );
});

describe("the files road", () => {
  let road: Road;
  let folder: string;

  beforeAll(async () => {
    folder = mkdtempSync(join(tmpdir(), "pelquin-roads-"));
    noisePhoto(join(folder, "sunset.jpg"));
    noisePhoto(join(folder, "forest.JPG"));
    tinyImage(join(folder, "icon.png"));
    shortClip(join(folder, "clip.mov"));
    writeFileSync(join(folder, "notes.txt"), "not a picture");
    road = await startRoad();
  });

  afterAll(() => endRoad(road, folder));

  const file = (name: string) => join(folder, name);
  const rows = () => textsOf(road.app.session, "li");
  const dropZone = () =>
    screenPointOf(road.app.session, road.window, "Drop files here or click to browse");

  test(
    "from the welcome screen with files dropped on the window to the results",
    async () => {
      const { session } = road.app;
      await waitForText(session, "Get Started", { selector: "button" });
      await saveStillScreenshot(session, "welcome");
      // The welcome screen moves on by itself.
      await waitForText(session, "Drop files here or click to browse", { timeoutMs: 20_000 });
      await saveStillScreenshot(session, "files-dashboard");
      const outputFolder = join(road.downloads, "Pelquin");
      await waitFor("the default output folder", async () => existsSync(outputFolder), 10_000);

      const dropped = ["sunset.jpg", "forest.JPG", "notes.txt", "icon.png", "clip.mov"].map(file);
      await dragFiles(dropped, await dropZone());
      const listed = ["sunset.jpg", "forest.JPG", "icon.png", "clip.mov"];
      const expectedRows = listed.map((name) => `${name}${formatBytes(size(file(name)))}`);
      await waitFor(
        "the dropped files in the list",
        async () => (await rows()).length === 4,
        15_000,
        async () => (await rows()).join(" / "),
      );
      expect(await rows()).toEqual(expectedRows);
      await waitForText(session, outputFolder, { selector: "span" });
      for (const label of ["Quality", "Size (width and height)", "Speed"]) {
        expect(await findText(session, label, "label"), label).not.toBeNull();
      }
      expect(await selectedTexts()).toEqual([
        "High (social sharing) 📸",
        "Reduce slightly to save space",
        "Super-fast (quick) 🚀",
      ]);

      // "Same as original" is the option above the default one.
      await clickText(session, road.window, "Size (width and height)", { selector: "label" });
      await pressKeys(["Up", "Return"]);
      const original = async () => (await selectedTexts())[1] === "Same as original";
      await waitFor("the size setting", original, 5_000);
      await saveStillScreenshot(session, "files-selected");

      await clickText(session, road.window, "Compress All");
      await throughCompression(road, "files");

      const output = (name: string) => join(outputFolder, name);
      expect(readdirSync(outputFolder).sort()).toEqual([
        "clip.mp4",
        "forest.jpg",
        "icon.jpg",
        "sunset.jpg",
      ]);
      expect(readFileSync(output("icon.jpg"))).toEqual(readFileSync(file("icon.png")));
      // The chosen size keeps the photos as large as they were.
      expect(dimensions(output("sunset.jpg"))).toBe("1600x1200");
      expect(streamKinds(output("clip.mp4"))).toEqual(["audio", "video"]);
      await expectResults(road, {
        original: ["sunset.jpg", "forest.JPG", "clip.mov"].map(file),
        outputs: ["sunset.jpg", "forest.jpg", "clip.mp4"].map(output),
        images: 2,
        videos: 1,
        copied: [file("icon.png")],
      });
      const notes = await screenNotes(session);
      expectHeadingsInOrder(notes, ["Pelquin", "Compressing ()", "Compression Complete!"]);
      expectProgress(notes, 4);
    },
    ROAD_TIMEOUT_MS,
  );

  test(
    "a run that only copies ends on the results with the already-compressed popup",
    async () => {
      // Goes on from the results screen of the road before.
      const { session } = road.app;
      await clickText(session, road.window, "Done");
      await dragFiles([file("icon.png")], await dropZone());
      const listed = async () => (await rows()).length === 1;
      await waitFor("the dropped file in the list", listed, 15_000);
      await clickText(session, road.window, "Compress All");

      await waitForText(session, "Already Compressed", {
        selector: "h2",
        timeoutMs: COMPRESSION_TIMEOUT_MS,
      });
      await saveStillScreenshot(session, "files-already-compressed");
      expect(await valueUnder(session, "Images Compressed")).toBe("0");
      expect(await valueUnder(session, "Files Copied")).toBe(
        `1 (${formatBytes(size(file("icon.png")))})`,
      );
      // icon.jpg is the copy of the road before.
      const copy = join(road.downloads, "Pelquin", "icon(1).jpg");
      expect(readFileSync(copy)).toEqual(readFileSync(file("icon.png")));

      await clickText(session, road.window, "Got it");
      const popupShown = async () => (await findText(session, "Already Compressed")) !== null;
      await waitFor("the popup to close", async () => !(await popupShown()), 5_000);
      expect(await findText(session, "Compression Complete!", "h1")).not.toBeNull();
    },
    ROAD_TIMEOUT_MS,
  );

  /** The texts of the chosen options of the three settings, in screen order. */
  function selectedTexts(): Promise<string[]> {
    return road.app.session.evaluate<string[]>(
      `return [...document.querySelectorAll("select")]
         .map((select) => select.selectedOptions[0]?.textContent ?? "")`,
    );
  }
});

/** Keys for the window that has the keyboard, such as an open menu of a select. */
async function pressKeys(keys: string[]): Promise<void> {
  for (const key of keys) {
    await new Promise((resolve) => setTimeout(resolve, 300));
    execFileSync("xdotool", ["key", key]);
  }
}
