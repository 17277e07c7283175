import {
  copyFileSync,
  existsSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, onTestFinished, test } from "vitest";
import { draftsIn, invoke, startApp, waitForPage, type RunningApp } from "./support/app";
import { fuseUnavailable, mountFuse, type FuseFileSystem } from "./support/fuse";
import { noisePhoto, shortClip, tinyImage } from "./support/media";
import {
  clickText,
  saveStillScreenshot,
  screenPointOf,
  textsOf,
  valueUnder,
  waitFor,
  waitForText,
} from "./support/screen";
import { SAVED_TEXT, startSaver } from "./support/saver";
import { dragFiles, windowOfProcess } from "./support/x11";

const SYSTEMS: FuseFileSystem[] = ["FAT32 through fusefat", "exFAT through exfat-fuse"];

/**
 * Starts the app with its default output folder mounted over by a fresh file system of the kind
 * (its image among the sources), drops the files and starts the job. Each go (a failed one gets
 * another) ends its own app and mount. `beside` runs once the folder is mounted; what it answers
 * comes back.
 */
async function compressOnFuse<T>(
  system: FuseFileSystem,
  sources: string,
  files: string[],
  beside: (outputFolder: string) => Promise<T> | T,
): Promise<{ session: RunningApp["session"]; outputFolder: string; besides: T }> {
  const app: RunningApp = await startApp();
  onTestFinished(() => app.close());
  const { session } = app;
  await waitForPage(session);
  const window = await windowOfProcess(app.pid);
  await waitForText(session, "Drop files here or click to browse");
  // The default output folder, mounted over once the app has made it.
  const outputFolder = join(app.downloads, "Pelquin");
  await waitFor("the default output folder", async () => existsSync(outputFolder), 10_000);
  onTestFinished(mountFuse(system, join(sources, "image"), outputFolder));
  const besides = await beside(outputFolder);

  const dropZone = await screenPointOf(session, window, "Drop files here or click to browse");
  await dragFiles(files, dropZone);
  const listed = async () => (await textsOf(session, "li")).length === files.length;
  await waitFor("the dropped files in the list", listed, 15_000);
  await clickText(session, window, "Compress All");
  await waitForText(session, "Compression Complete!", { selector: "h1", timeoutMs: 120_000 });
  return { session, outputFolder, besides };
}

describe.each(SYSTEMS)("an output folder on %s", (system) => {
  const why = fuseUnavailable(system);
  const media = mkdtempSync(join(tmpdir(), "pelquin-fuse-"));
  afterAll(() => rmSync(media, { recursive: true, force: true }));

  const title = "lands every output of a job from the page, never over the user's file there";
  test.skipIf(why)(why ? `${title} (skipped: ${why})` : title, async () => {
    const sources = mkdtempSync(join(media, "sources-"));
    const photo = noisePhoto(join(sources, "photo.jpg"));
    const small = tinyImage(join(sources, "s.png"));
    const clip = shortClip(join(sources, "v.mp4"));
    const refused = join(sources, "a:b.png");
    copyFileSync(small, refused);

    const { session, outputFolder } = await compressOnFuse(
      system,
      sources,
      [photo, small, clip, refused],
      (folder) => writeFileSync(join(folder, "photo.jpg"), "the user's photo"),
    );

    await waitForText(session, "1 file could not be compressed", { selector: "h2" });
    await saveStillScreenshot(session, `fuse-results-${system.split(" ")[0]}`);
    expect(await textsOf(session, "li")).toEqual([refused]);
    expect(await valueUnder(session, "Images Compressed")).toBe("1");
    expect(await valueUnder(session, "Videos Compressed")).toBe("1");
    expect(await valueUnder(session, "Files Copied")).toMatch(/^1 \(/);
    const landed = readdirSync(outputFolder).sort();
    expect(landed).toEqual(["photo(1).jpg", "photo.jpg", "s.jpg", "v.mp4"]);
    expect(readFileSync(join(outputFolder, "photo.jpg"), "utf8")).toBe("the user's photo");
    expect(readFileSync(join(outputFolder, "s.jpg"))).toEqual(readFileSync(small));

    const total = landed.reduce((sum, name) => sum + statSync(join(outputFolder, name)).size, 0);
    expect(await invoke(session, "get_folder_size", { folderPath: outputFolder })).toEqual({
      ok: true,
      value: total,
    });
  }, 240_000);
});

describe("an output folder on FAT32 through fusefat, another program saving there", () => {
  const system: FuseFileSystem = "FAT32 through fusefat";
  const why = fuseUnavailable(system);
  const media = mkdtempSync(join(tmpdir(), "pelquin-fuse-saver-"));
  afterAll(() => rmSync(media, { recursive: true, force: true }));

  const title = "keeps every file the program saves at an output's name meanwhile";
  test.skipIf(why)(why ? `${title} (skipped: ${why})` : title, async () => {
    const sources = mkdtempSync(join(media, "sources-"));
    const photos = ["a", "b", "c"].map((name) => noisePhoto(join(sources, `${name}.jpg`)));
    const small = tinyImage(join(sources, "s.png"));
    const clip = shortClip(join(sources, "v.mp4"));

    // Saves its own file at each output's first name the moment that name appears.
    const { session, outputFolder, besides } = await compressOnFuse(
      system,
      sources,
      [...photos, small, clip],
      async (folder) => {
        const saver = await startSaver(folder);
        onTestFinished(async () => {
          await saver.stop();
        });
        return saver;
      },
    );
    const saved = await besides.stop();

    // An output that the program saved over the moment it landed fails, and its source is
    // listed; every other one is counted.
    const counted = await Promise.all(
      ["Images Compressed", "Videos Compressed", "Files Copied"].map(async (label) =>
        parseInt((await valueUnder(session, label)) ?? "", 10),
      ),
    );
    const failed = await textsOf(session, "li");
    const dropped = [...photos, small, clip];
    expect(failed.filter((path) => !dropped.includes(path))).toEqual([]);
    expect(counted.reduce((sum, count) => sum + count, 0) + failed.length).toBe(5);
    // Every output's first name appeared, and the program saved there each time.
    expect([...saved].sort()).toEqual(["a.jpg", "b.jpg", "c.jpg", "s.jpg", "v.mp4"]);
    for (const name of saved) {
      expect(readFileSync(join(outputFolder, name), "utf8"), name).toBe(SAVED_TEXT);
    }
    // The rest are outputs, beside the program's files; an output that had landed before the
    // program saved over it is the program's doing.
    const names = readdirSync(outputFolder);
    expect(draftsIn(outputFolder)).toEqual([]);
    for (const name of names.filter((entry) => !saved.includes(entry) && !entry.startsWith("."))) {
      expect(name).toMatch(/^(a|b|c|s|v)\(\d+\)\.(jpg|mp4)$/);
      const bytes = readFileSync(join(outputFolder, name));
      if (name.startsWith("s(")) {
        expect(bytes).toEqual(readFileSync(small));
      } else if (name.endsWith(".jpg")) {
        expect(bytes.subarray(0, 3)).toEqual(Buffer.from([0xff, 0xd8, 0xff]));
      } else {
        expect(bytes.subarray(4, 8).toString("latin1")).toBe("ftyp");
      }
    }
  }, 240_000);
});
