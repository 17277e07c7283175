import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, test } from "vitest";
import { appForSuite, invoke } from "./support/app";
import { tinyImage } from "./support/media";

const VIDEOS = 500;

/** A second of 64×64 video of a few kilobytes: small for its length, so it is only copied. */
function tinyClips(folder: string, count: number): void {
  mkdirSync(folder, { recursive: true });
  const first = join(folder, "clip000.mp4");
  execFileSync("ffmpeg", [
    "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=blue:s=64x64:d=1",
    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", first,
  ]);
  for (let n = 1; n < count; n += 1) {
    copyFileSync(first, join(folder, `clip${String(n).padStart(3, "0")}.mp4`));
  }
}

type Overtaken = {
  first: { ok: boolean; value?: Record<string, number>; error?: unknown };
  second: Record<string, number>;
  metOfFirst: number;
};

describe("a stopped scan overtaken by a newer one", () => {
  const app = appForSuite();
  const media = mkdtempSync(join(tmpdir(), "pelquin-superseded-"));
  afterAll(() => rmSync(media, { recursive: true, force: true }));

  test("stores nothing: the compression runs the newer scan's files only", async () => {
    const first = join(media, "A");
    const second = join(media, "B");
    tinyClips(first, VIDEOS);
    tinyImage(join(second, "b.png"));
    await app.session.setScriptTimeout(120_000);

    // Scan A; once it has met a few videos, stop it and at once scan B.
    const outcome = await app.session.evaluate<Overtaken>(
      `const [first, second] = args;
       const met = [];
       const unlisten = await window.__shell.listen("folder-scan:progress", (event) =>
         met.push(event.payload));
       const scanning = window.__shell.invoke("scan_folder", { folderPath: first }).then(
         (value) => ({ ok: true, value }),
         (error) => ({ ok: false, error }));
       while (met.length < 3) await new Promise((resolve) => setTimeout(resolve, 20));
       await window.__shell.invoke("stop_folder_scan");
       const secondAnswer = await window.__shell.invoke("scan_folder", { folderPath: second });
       const firstAnswer = await scanning;
       await unlisten();
       return {
         first: firstAnswer,
         second: secondAnswer,
         metOfFirst: met.filter((path) => path.startsWith(first + "/")).length,
       };`,
      first,
      second,
    );
    expect(outcome.second).toMatchObject({ compressed_image_count: 1, image_count: 0 });
    // A answers its partial counts: it ended soon after the stop, far from its last video.
    expect(outcome.first.ok).toBe(true);
    expect(outcome.metOfFirst).toBeLessThan(VIDEOS);
    expect(outcome.first.value?.compressed_video_count).toBeLessThan(VIDEOS);

    const run = await invoke(app.session, "start_compression");
    expect(run).toMatchObject({
      ok: true,
      value: { copied_files: 1, compressed_images: 0, compressed_videos: 0, failed_files: [] },
    });
    expect(existsSync(join(media, "A_compressed"))).toBe(false);
    expect(readdirSync(join(media, "B_compressed"))).toEqual(["b.jpg"]);
    expect(await invoke(app.session, "stop_compression")).toEqual({ ok: true, value: null });
  });
});
