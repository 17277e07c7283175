import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { appForSuite } from "./support/app";
import { tinyImage } from "./support/media";
import { saveStillScreenshot, screenPointOf, waitForText } from "./support/screen";
import { dragFiles, windowOfProcess } from "./support/x11";

type Region = { x: number; y: number; width: number; height: number };
type Regions = { text: string; emoji: Region; words: Region };

// Page side: where the chosen option's text lies in the selection list named by the label, split
// into its words and its emoji (the last part, after the last blank), measured with the list's
// own font.
const REGIONS = `
  const label = [...document.querySelectorAll("label")].find((l) => l.textContent === args[0]);
  const select = label.control;
  const text = select.selectedOptions[0].text;
  const style = getComputedStyle(select);
  const context = document.createElement("canvas").getContext("2d");
  context.font = [style.fontWeight, style.fontSize, style.fontFamily].join(" ");
  const words = text.slice(0, text.lastIndexOf(" ") + 1);
  const wordsWidth = context.measureText(words).width;
  const emojiWidth = context.measureText(text).width - wordsWidth;
  const rect = select.getBoundingClientRect();
  const left = rect.x + parseFloat(style.borderLeftWidth) + parseFloat(style.paddingLeft);
  const size = parseFloat(style.fontSize);
  const y = Math.round(rect.y + rect.height / 2 - size * 0.7);
  const height = Math.round(size * 1.4);
  const whole = (x, width) => ({ x: Math.floor(x), y, width: Math.ceil(width), height });
  return { text, words: whole(left, wordsWidth), emoji: whole(left + wordsWidth, emojiWidth) };`;

/** The RGB bytes of a region of a PNG picture. */
function pixelsOf(png: string, { x, y, width, height }: Region): Buffer {
  const crop = `${width}x${height}+${x}+${y}`;
  return execFileSync("convert", [png, "-crop", crop, "-depth", "8", "rgb:-"]);
}

/** Pixels of a clear colour: channels far apart, as no grey, black or white has them. */
function colouredPixels(rgb: Buffer): number {
  let count = 0;
  for (let i = 0; i + 2 < rgb.length; i += 3) {
    const channels = [rgb[i] ?? 0, rgb[i + 1] ?? 0, rgb[i + 2] ?? 0];
    if (Math.max(...channels) - Math.min(...channels) >= 80) count += 1;
  }
  return count;
}

describe("the option labels", () => {
  const app = appForSuite();
  const media = mkdtempSync(join(tmpdir(), "pelquin-emoji-"));

  // The settings show once the list holds a file.
  beforeAll(async () => {
    const { session } = app;
    const dropZone = "Drop files here or click to browse";
    await waitForText(session, dropZone);
    const window = await windowOfProcess(app.pid);
    const target = await screenPointOf(session, window, dropZone);
    await dragFiles([tinyImage(join(media, "icon.png"))], target);
    await waitForText(session, "Quality", { selector: "label" });
  });
  afterAll(() => rmSync(media, { recursive: true, force: true }));

  test.each([
    ["Quality", "High (social sharing) 📸"],
    ["Speed", "Super-fast (quick) 🚀"],
  ])("of %s draw the emoji of %s in colour, the words in grey", async (label, text) => {
    const { session } = app;
    const screenshot = await saveStillScreenshot(session, `emoji-${label.toLowerCase()}`);
    const regions = await session.evaluate<Regions>(REGIONS, label);
    expect(regions.text).toBe(text);
    // A missing glyph is drawn as a box in the text's grey: no coloured pixel at all.
    expect(colouredPixels(pixelsOf(screenshot, regions.emoji))).toBeGreaterThan(10);
    expect(colouredPixels(pixelsOf(screenshot, regions.words))).toBe(0);
  });
});
