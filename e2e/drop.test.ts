import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, test } from "vitest";
import { appForSuite, invoke } from "./support/app";
import { dragFiles } from "./support/x11";

describe("files dropped on the window", () => {
  const app = appForSuite();

  test("reach the page as paths, and the page stays", async () => {
    const folder = mkdtempSync(join(tmpdir(), "pelquin-drop-"));
    const files = ["holiday photo.jpg", "clip.mp4"].map((name) => join(folder, name));
    for (const file of files) writeFileSync(file, "x");
    await app.session.evaluate(`
      window.dragEvents = [];
      window.samePage = true;
      for (const name of ["shell:drag-enter", "shell:drag-leave", "shell:drag-drop"]) {
        await window.__shell.listen(name, (event) => window.dragEvents.push(event));
      }`);

    await dragFiles(files, { x: 500, y: 350 });

    const events = await app.session.evaluate<{ event: string; payload: unknown }[]>(`
      for (let i = 0; i < 100 && !window.dragEvents.some((e) => e.event === "shell:drag-drop"); i += 1) {
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      return window.dragEvents.map(({ event, payload }) => ({ event, payload }));`);
    expect(events[0]).toEqual({
      event: "shell:drag-enter",
      payload: { position: { x: expect.any(Number), y: expect.any(Number) } },
    });
    expect(events.at(-1)).toEqual({
      event: "shell:drag-drop",
      payload: { paths: files, position: { x: 500, y: 350 } },
    });
    expect(await app.session.url()).toMatch(/^app:\/\/localhost\//);
    expect(await app.session.evaluate("return window.samePage")).toBe(true);

    // The dropped files, and only they, become readable outside the Downloads scope.
    const notDropped = join(folder, "left behind.jpg");
    writeFileSync(notDropped, "x");
    for (const file of files) {
      expect(await invoke(app.session, "plugin:fs|stat", { path: file })).toMatchObject({
        ok: true,
        value: { isFile: true, size: 1 },
      });
    }
    expect(await invoke(app.session, "plugin:fs|stat", { path: notDropped })).toMatchObject({
      ok: false,
      error: `forbidden path: ${notDropped}`,
    });
    // Many paths in one call: each one's size, or why it cannot be read, in order.
    const missing = join(folder, "gone.jpg");
    const batch = [files[1], notDropped, files[0], missing, "relative.jpg"];
    expect(await invoke(app.session, "plugin:fs|stat", { paths: batch })).toEqual({
      ok: true,
      value: [
        1,
        `forbidden path: ${notDropped}`,
        1,
        `forbidden path: ${missing}`,
        "forbidden path: relative.jpg",
      ],
    });
  });
});
