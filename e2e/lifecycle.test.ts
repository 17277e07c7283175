import { afterEach, describe, expect, test } from "vitest";
import packageJson from "../package.json";
import { freshUserDirs, type RunningApp, startApp, waitForPage } from "./support/app";
import { hasEnded, requestClose, waitUntilEnded, windowOfProcess } from "./support/x11";

describe("the window's life", () => {
  let app: RunningApp | undefined;

  afterEach(async () => {
    await app?.close();
    app = undefined;
  });

  test("a close from the system ends the app when the page does not listen", async () => {
    app = await startApp();
    await waitForPage(app.session);
    requestClose(await windowOfProcess(app.pid));
    expect(await waitUntilEnded(app.pid)).toBe(true);
  });

  test("a close from the system only tells a listening page, which then destroys the window", async () => {
    app = await startApp();
    await waitForPage(app.session);
    await app.session.evaluate(`
      window.closeRequests = [];
      await window.__shell.listen("shell:close-requested", (event) => window.closeRequests.push(event));`);
    requestClose(await windowOfProcess(app.pid));
    const requests = await app.session.evaluate<unknown[]>(`
      while (window.closeRequests.length === 0) await new Promise((resolve) => setTimeout(resolve, 20));
      return window.closeRequests;`);
    expect(requests).toEqual([{ event: "shell:close-requested", id: expect.any(Number), payload: null }]);
    expect(hasEnded(app.pid)).toBe(false);

    // The page goes with the window: the driver may lose the script's end along with it, so the
    // answer is not waited for beyond a few seconds.
    const destroyed = app.session
      .evaluate(`window.__shell.invoke("plugin:window|destroy", { label: "main" })`)
      .catch(() => undefined);
    await Promise.race([destroyed, new Promise((resolve) => setTimeout(resolve, 5000))]);
    expect(await waitUntilEnded(app.pid)).toBe(true);
  });

  test("local storage survives a restart", async () => {
    const userDirs = freshUserDirs();
    app = await startApp(userDirs);
    await waitForPage(app.session);
    const running = JSON.stringify(packageJson.version);
    await app.session.evaluate(`localStorage.setItem("app_version", ${running})`);
    await app.close();

    app = await startApp(userDirs);
    await waitForPage(app.session);
    expect(await app.session.evaluate(`return localStorage.getItem("app_version")`)).toBe(
      packageJson.version,
    );
  });
});
