import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { projectRoot, type RunningApp, saveScreenshot, startApp, waitForPage } from "./support/app";
import { iconData, normalHints, windowOfProcess, windowSize, windowTitle } from "./support/x11";

/** The 32 × 32 image of icon.ico as RGBA bytes. */
function icoPixels(): Buffer {
  const ico = join(projectRoot, "native", "icons", "icon.ico");
  return execFileSync("convert", [`${ico}[0]`, "-depth", "8", "rgba:-"]);
}

describe("the window", () => {
  let app: RunningApp;
  let window: string;

  beforeAll(async () => {
    app = await startApp();
    await waitForPage(app.session);
    window = await windowOfProcess(app.pid);
  });

  afterAll(async () => {
    if (app) await saveScreenshot(app.session, "window").catch(() => undefined);
    await app?.close();
  });

  test("is titled Pelquin and labelled main", async () => {
    expect(windowTitle(window)).toBe("Pelquin");
    expect(await app.session.evaluate("return window.__shell.windowLabel")).toBe("main");
  });

  test("opens at 1000 × 700 and cannot be made smaller, but larger", () => {
    expect(windowSize(window)).toEqual({ width: 1000, height: 700 });
    const hints = normalHints(window);
    expect(hints.minimum).toEqual({ width: 1000, height: 700 });
    expect(hints.maximum).toBeUndefined();
  });

  test("shows the icon pixels of icon.ico", () => {
    const [width, height, ...argb] = iconData(window);
    expect([width, height, argb.length]).toEqual([32, 32, 32 * 32]);
    const rgba = icoPixels();
    const shown = argb.map((pixel) => [(pixel >>> 16) & 255, (pixel >>> 8) & 255, pixel & 255, pixel >>> 24]);
    const expected = argb.map((_, i) => [...rgba.subarray(i * 4, i * 4 + 4)]);
    // Fully transparent pixels carry no colour.
    const visible = (pixel: number[]) => (pixel[3] === 0 ? [0, 0, 0, 0] : pixel);
    expect(shown.map(visible)).toEqual(expected.map(visible));
  });
});
