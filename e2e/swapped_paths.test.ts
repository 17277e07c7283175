import {
  chmodSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  symlinkSync,
  unlinkSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, test } from "vitest";
import { appForSuite, invoke, type RunningApp } from "./support/app";
import { noisePhoto, tinyImage } from "./support/media";

const SECRET = "the private bytes of someone else";

/** A stop request would stay for the next run: the app is asked something harmless instead. */
async function stillAnswers(app: RunningApp, folder: string): Promise<void> {
  expect(await invoke(app.session, "get_folder_size", { folderPath: folder })).toMatchObject({
    ok: true,
  });
}

/** Every file under the folder, its path relative to the folder. */
function filesUnder(folder: string): string[] {
  return readdirSync(folder, { recursive: true, encoding: "utf8" }).sort();
}

describe("a job reads only what it found and writes only inside its output folder", () => {
  const app = appForSuite();
  const top = mkdtempSync(join(tmpdir(), "pelquin-swapped-"));
  afterAll(() => rmSync(top, { recursive: true, force: true }));

  test("a source swapped for a link to a private file after the scan fails", async () => {
    const media = mkdtempSync(join(top, "run-"));
    const hidden = join(media, "hidden");
    mkdirSync(hidden, { mode: 0o700 });
    const secret = join(hidden, "secret.png");
    writeFileSync(secret, SECRET, { mode: 0o600 });
    const album = join(media, "album");
    mkdirSync(album);
    tinyImage(join(album, "photo.png"));
    tinyImage(join(album, "other.png"));
    const scanned = await invoke(app.session, "scan_folder", { folderPath: album });
    expect(scanned).toMatchObject({ ok: true, value: { compressed_image_count: 2 } });

    unlinkSync(join(album, "photo.png"));
    symlinkSync(secret, join(album, "photo.png"));
    const run = await invoke(app.session, "start_compression");
    expect(run).toMatchObject({
      ok: true,
      value: { copied_files: 1, failed_files: [join(album, "photo.png")] },
    });
    const output = join(media, "album_compressed");
    expect(filesUnder(output)).toEqual(["other.jpg"]);
    expect(readFileSync(join(output, "other.jpg"), "latin1")).not.toContain(SECRET);
    await stillAnswers(app, media);
  });

  test("an output folder made a link to another folder after the scan takes nothing", async () => {
    const media = mkdtempSync(join(top, "run-"));
    const trip = join(media, "trip");
    mkdirSync(join(trip, "sub"), { recursive: true });
    tinyImage(join(trip, "a.png"));
    noisePhoto(join(trip, "sub", "b.jpg"));
    const scanned = await invoke(app.session, "scan_folder", { folderPath: trip });
    expect(scanned).toMatchObject({ ok: true, value: { image_count: 1, compressed_image_count: 1 } });

    const elsewhere = join(media, "elsewhere");
    mkdirSync(elsewhere);
    chmodSync(elsewhere, 0o700);
    const output = join(media, "trip_compressed");
    symlinkSync(elsewhere, output);
    const run = await invoke(app.session, "start_compression");
    expect(run).toMatchObject({
      ok: true,
      value: { compressed_folder: output, compressed_images: 0, copied_files: 0 },
    });
    const failed = (run as { value: { failed_files: string[] } }).value.failed_files;
    expect([...failed].sort()).toEqual([join(trip, "a.png"), join(trip, "sub", "b.jpg")]);
    expect(readdirSync(elsewhere)).toEqual([]);
    expect(existsSync(join(output, "a.jpg"))).toBe(false);
    await stillAnswers(app, media);
  });
});
