import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { dirname } from "node:path";

function ffmpeg(output: string, args: string[]): string {
  mkdirSync(dirname(output), { recursive: true });
  execFileSync("ffmpeg", ["-v", "error", "-y", ...args, output]);
  return output;
}

/** A 1600×1200 JPEG of noise, well above the size below which images are only copied. */
export function noisePhoto(output: string): string {
  return ffmpeg(output, [
    "-f", "lavfi", "-i", "color=c=gray:s=1600x1200",
    "-vf", "noise=alls=100:allf=t", "-frames:v", "1", "-q:v", "3",
  ]);
}

/** A 64×64 PNG of a few hundred bytes: small enough to be copied, not compressed. */
export function tinyImage(output: string): string {
  return ffmpeg(output, ["-f", "lavfi", "-i", "color=c=red:s=64x64", "-frames:v", "1"]);
}

/** Two seconds of 640×360 video with a tone, at about 1.5 Mbit/s, so that it is compressed. */
export function shortClip(output: string): string {
  return ffmpeg(output, [
    "-f", "lavfi", "-i", "testsrc2=s=640x360:r=25:d=2",
    "-f", "lavfi", "-i", "sine=frequency=440:duration=2",
    "-vf", "noise=alls=12:allf=t+u",
    "-c:v", "libx264", "-preset", "ultrafast", "-crf", "26", "-pix_fmt", "yuv420p",
    "-c:a", "aac", "-shortest",
  ]);
}

/** Noisy 1280×720 video with a tone, ten seconds unless told: its encoding runs for a while. */
export function longClip(output: string, seconds = 10): string {
  return ffmpeg(output, [
    "-f", "lavfi", "-i", `testsrc2=s=1280x720:r=25:d=${seconds}`,
    "-f", "lavfi", "-i", `sine=frequency=440:duration=${seconds}`,
    "-vf", "noise=alls=20:allf=t+u",
    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
  ]);
}

/** The kinds of the file's streams ("audio", "video"), sorted, as ffprobe reads them. */
export function streamKinds(file: string): string[] {
  const out = execFileSync(
    "ffprobe",
    ["-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", file],
    { encoding: "utf8" },
  );
  return out.split("\n").map((line) => line.trim()).filter((line) => line !== "").sort();
}
