import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, test } from "vitest";
import { appForSuite, invoke, type RunningApp } from "./support/app";
import { noisePhoto, tinyImage } from "./support/media";

const SETTINGS = { quality: "good", size: "reduced", speed: "fast" };

async function stillAnswers(app: RunningApp): Promise<void> {
  expect(await invoke(app.session, "stop_compression")).toEqual({ ok: true, value: null });
}

describe("the user's files through the real bridge", () => {
  const app = appForSuite();
  const media = mkdtempSync(join(tmpdir(), "pelquin-nothing-lost-"));
  afterAll(() => rmSync(media, { recursive: true, force: true }));

  test("a file put in the chosen folder after the scan is kept", async () => {
    const trip = join(media, "Trip");
    mkdirSync(trip);
    noisePhoto(join(trip, "photo.jpg"));
    tinyImage(join(trip, "small.png"));
    const scanned = await invoke(app.session, "scan_folder", { folderPath: trip });
    expect(scanned).toMatchObject({ ok: true, value: { image_count: 1, compressed_image_count: 1 } });

    const chosen = join(media, "Trip_compressed");
    mkdirSync(chosen);
    writeFileSync(join(chosen, "photo.jpg"), "the user's photo");
    writeFileSync(join(chosen, "small.jpg"), "the user's small");
    const run = await invoke(app.session, "start_compression");
    expect(run).toMatchObject({
      ok: true,
      value: { compressed_images: 1, copied_files: 1, failed_files: [] },
    });
    expect(readFileSync(join(chosen, "photo.jpg"), "utf8")).toBe("the user's photo");
    expect(readFileSync(join(chosen, "small.jpg"), "utf8")).toBe("the user's small");
    expect(existsSync(join(chosen, "photo(1).jpg"))).toBe(true);
    expect(existsSync(join(chosen, "small(1).jpg"))).toBe(true);
    await stillAnswers(app);
  });

  test.each([
    ["scan_folder", "folderPath", () => ({ folderPath: "/tmp/x\u0000y" })],
    ["get_folder_size", "folderPath", () => ({ folderPath: `${media}\u0000` })],
    [
      "setup_files_compression",
      "outFolderPath",
      () => ({ outFolderPath: "/tmp/x\u0000y", filePaths: [], settings: SETTINGS }),
    ],
    [
      "setup_files_compression",
      "filePaths",
      () => ({
        outFolderPath: media,
        filePaths: [`${media}/big.jpg\u0000.png`],
        settings: SETTINGS,
      }),
    ],
  ])("%s refuses a NUL in %s at once", async (command, key, argsFor) => {
    expect(await invoke(app.session, command, argsFor())).toEqual({
      ok: false,
      error: `invalid args \`${key}\` for command \`${command}\`: a path must not hold a NUL character`,
      errorType: "string",
    });
    expect(await invoke(app.session, "start_compression")).toEqual({
      ok: false,
      error: "No files selected for compression",
      errorType: "string",
    });
    await stillAnswers(app);
  });
});
