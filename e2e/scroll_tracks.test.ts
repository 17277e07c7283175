import { mkdtempSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { closeAndRemove, invoke, startApp, waitForPage, type RunningApp } from "./support/app";
import { shortClip, tinyImage } from "./support/media";
import { clickText, screenPointOf, waitForText } from "./support/screen";
import { dragFiles, windowOfProcess } from "./support/x11";

// Page side: every shown element whose content is taller or wider than its box while its overflow
// shows a scroll track there, with the sizes that make it scroll.
const SCROLLING = `
  const scrolls = (value) => value === "auto" || value === "scroll";
  return [...document.querySelectorAll("*")].flatMap((element) => {
    if (element.getClientRects().length === 0) return [];
    const style = getComputedStyle(element);
    const tall = scrolls(style.overflowY) && element.scrollHeight > element.clientHeight;
    const wide = scrolls(style.overflowX) && element.scrollWidth > element.clientWidth &&
      style.scrollbarWidth !== "none";
    if (!tall && !wide) return [];
    const name = element.tagName.toLowerCase() + "." + [...element.classList].slice(0, 4).join(".");
    return [\`\${name}: \${element.scrollWidth}x\${element.scrollHeight} in \${element.clientWidth}x\${element.clientHeight}\`];
  });`;

const DESKTOPS: [string, NodeJS.ProcessEnv][] = [
  ["the default desktop", {}],
  ["a dark theme", { GTK_THEME: "Adwaita:dark" }],
  ["a doubled scale", { GDK_SCALE: "2" }],
];

describe.each(DESKTOPS)("at 1000 × 700 on %s, at text scale 1", (_, environment) => {
  let app: RunningApp;
  let window: string;
  let media: string;

  beforeAll(async () => {
    media = mkdtempSync(join(tmpdir(), "pelquin-tracks-"));
    tinyImage(join(media, "small.png"));
    shortClip(join(media, "clip.mp4"));
    app = await startApp(undefined, undefined, environment);
    await waitForPage(app.session);
    window = await windowOfProcess(app.pid);
  });
  afterAll(() => closeAndRemove(app, media));

  test("no screen shows a scroll track where everything fits", async () => {
    const { session } = app;
    const size = await session.evaluate<number[]>(`return [innerWidth, innerHeight]`);
    expect(size[0]).toBeCloseTo(1000, -1);
    expect(size[1]).toBeCloseTo(700, -1);

    await waitForText(session, "Drop files here or click to browse");
    expect(await session.evaluate<string[]>(SCROLLING), "the empty files panel").toEqual([]);
    const zone = await screenPointOf(session, window, "Drop files here or click to browse");
    const files = [join(media, "small.png"), join(media, "clip.mp4")];
    await dragFiles(files, zone);
    await waitForText(session, "Compress All");
    expect(await session.evaluate<string[]>(SCROLLING), "the files panel with its list").toEqual(
      [],
    );

    await clickText(session, window, "Folders");
    await waitForText(session, "Select folder with images and videos", { selector: "h2" });
    expect(await session.evaluate<string[]>(SCROLLING), "the folders panel").toEqual([]);

    // The app lives on and answers.
    const total = files.reduce((sum, file) => sum + statSync(file).size, 0);
    expect(await invoke(session, "get_folder_size", { folderPath: media })).toEqual({
      ok: true,
      value: total,
    });
  }, 90_000);
});
