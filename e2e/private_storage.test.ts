import { chmodSync, mkdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, test } from "vitest";
import { freshUserDirs, invoke, type RunningApp, startApp, waitForPage } from "./support/app";

const IDENTIFIER = "com.tarvenza.pelquin";
const mode = (path: string) => statSync(path).mode & 0o7777;

describe("the app's own storage", () => {
  let app: RunningApp | undefined;

  afterEach(async () => {
    await app?.close();
    app = undefined;
  });

  test.each([
    ["made at the first start", false],
    ["left open to others before", true],
  ])("is open to the user alone when its folders were %s", async (_, existing) => {
    const userDirs = freshUserDirs();
    const folders = [join(userDirs, "data", IDENTIFIER), join(userDirs, "cache", IDENTIFIER)];
    if (existing) {
      for (const folder of folders) {
        mkdirSync(folder, { recursive: true });
        writeFileSync(join(folder, "stored"), "kept");
        chmodSync(folder, 0o755);
      }
    }
    app = await startApp(userDirs);
    await waitForPage(app.session);
    await app.session.evaluate(`localStorage.setItem("app_version", "0.0.1")`);

    expect(folders.map(mode)).toEqual([0o700, 0o700]);
    expect(await invoke(app.session, "stop_compression")).toEqual({ ok: true, value: null });
  });
});
