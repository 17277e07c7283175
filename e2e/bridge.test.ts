import { describe, expect, test } from "vitest";
import { appForSuite, invoke, waitForPage } from "./support/app";

describe("the bridge", () => {
  const app = appForSuite();

  test.each(["stop_compression", "stop_folder_scan"])("%s resolves to null", async (command) => {
    expect(await invoke(app.session, command)).toEqual({ ok: true, value: null });
  });

  test.each(["nope", "Stop_compression", "stop_compression ", "stop_compressio", ""])(
    "%j is no command: it rejects with the plain text",
    async (command) => {
      expect(await invoke(app.session, command, {})).toEqual({
        ok: false,
        error: `Command ${command} not found`,
        errorType: "string",
      });
    },
  );

  test("answers a command run as a task on another thread", async () => {
    const outcome = await invoke(app.session, "get_folder_size", {});
    expect(outcome).toMatchObject({ ok: false, errorType: "string" });
  });

  test("answers every one of many calls at once, each exactly once", async () => {
    const answers = await app.session.evaluate<unknown[]>(`
      const calls = Array.from({ length: 300 }, (_, i) =>
        window.__shell.invoke(i % 2 ? "stop_compression" : "nope").then(
          (value) => ({ value }),
          (error) => ({ error })));
      return Promise.all(calls);`);
    expect(answers).toHaveLength(300);
    answers.forEach((answer, i) =>
      expect(answer).toEqual(i % 2 ? { value: null } : { error: "Command nope not found" }),
    );
  });

  test("delivers events to listeners in order, and none after unlisten", async () => {
    const outcome = await app.session.evaluate<{ before: unknown[]; after: number; first: unknown }>(`
      const received = [];
      const unlisten = await window.__shell.listen("test:echo", (event) => received.push(event));
      for (let i = 0; i < 2000; i += 1) {
        window.__shell.invoke("plugin:event|emit", { event: "test:echo", payload: { n: i } });
      }
      await window.__shell.invoke("plugin:event|emit", { event: "test:done" });
      while (received.length < 2000) await new Promise((resolve) => setTimeout(resolve, 20));
      await unlisten();
      const before = received.map((event) => event.payload.n);
      // Events come in the order they were sent: once the later one is in, a late one would be too.
      let laterCame;
      const later = new Promise((resolve) => (laterCame = resolve));
      await window.__shell.listen("test:later", () => laterCame());
      await window.__shell.invoke("plugin:event|emit", { event: "test:echo", payload: { n: -1 } });
      await window.__shell.invoke("plugin:event|emit", { event: "test:later" });
      await later;
      return { before, after: received.length, first: received[0] };`);
    expect(outcome.before).toEqual(Array.from({ length: 2000 }, (_, i) => i));
    expect(outcome.after).toBe(2000);
    expect(outcome.first).toEqual({ event: "test:echo", id: expect.any(Number), payload: { n: 0 } });
  });

  test("refuses a listener for an invalid event name", async () => {
    const outcome = await app.session.evaluate<unknown>(`
      return window.__shell.listen("no spaces", () => {}).then(() => "listening", (error) => error);`);
    expect(outcome).toBe("invalid event name");
  });

  test.each([
    ["plugin:event|listen", { event: "test:a" }, "invalid listener id"],
    ["plugin:event|listen", { event: "test:a", handler: -1 }, "invalid listener id"],
    ["plugin:event|unlisten", { event: 7, eventId: 1 }, "invalid event name"],
    ["plugin:event|emit", { event: null }, "invalid event name"],
    ["plugin:event|emit_to", { event: "test:a" }, "invalid event target"],
    ["plugin:event|emit_to", { event: "test:a", target: { label: 3 } }, "invalid event target"],
    ["plugin:window|title", { label: "nope" }, "no window has that label"],
    ["plugin:window|monitor_from_point", { x: 1 }, "invalid arguments: expected numbers x and y"],
    ["plugin:window|monitor_from_point", { x: 1, y: "2" }, "invalid arguments: expected numbers x and y"],
  ])("%s refuses %j with its own text", async (command, args, error) => {
    expect(await invoke(app.session, command, args)).toEqual({ ok: false, error, errorType: "string" });
  });

  test.each([
    ["plugin:event|emit", { event: "test:a", payload: null }, null],
    ["plugin:event|emit_to", { event: "test:a", target: "main" }, null],
    ["plugin:event|emit_to", { event: "test:a", target: { label: "main" } }, null],
    ["plugin:window|title", { label: null }, "Pelquin"],
  ])("%s reads %j", async (command, args, value) => {
    expect(await invoke(app.session, command, args)).toEqual({ ok: true, value });
  });
});

describe("a page of another origin", () => {
  const app = appForSuite();

  test("has no bridge and is refused every command", async () => {
    // A navigation that races the start page's own loading can be lost: ask again then.
    for (let attempt = 0; attempt < 5 && (await app.session.url()) !== "about:blank"; attempt += 1) {
      await app.session.navigate("about:blank");
    }
    expect(await app.session.url()).toBe("about:blank");
    const outcome = await app.session.evaluate<{ bridge: boolean; answers: unknown[] }>(`
      const post = (cmd) => window.webkit.messageHandlers.shell
        .postMessage(JSON.stringify({ cmd, args: {} }))
        .then(() => "answered", (error) => error.message);
      return {
        bridge: "__shell" in window,
        answers: await Promise.all([post("stop_compression"), post("plugin:event|listen")]),
      };`);
    expect(outcome).toEqual({
      bridge: false,
      answers: [
        "Command stop_compression not allowed by ACL",
        "Command plugin:event|listen not allowed by ACL",
      ],
    });
  });
});

describe("documents other than the app's own page", () => {
  const app = appForSuite();
  // Refused at once, with the reason as the reply's error.
  const REFUSED = "Command get_folder_size not allowed by ACL";

  test("the page posting past window.__shell, without the proof or with a wrong one, is refused", async () => {
    const replies = await app.session.evaluate<unknown[]>(`
      const text = JSON.stringify({ cmd: "get_folder_size", args: { folderPath: "/etc" } });
      const post = (message) => window.webkit.messageHandlers.shell.postMessage(message)
        .then(() => "answered", (error) => error.message);
      return Promise.all([post(text), post(["0".repeat(64), 1, text]), post(["", 2, text])]);`);
    expect(replies).toEqual([REFUSED, REFUSED, REFUSED]);
    expect(await invoke(app.session, "get_folder_size", { folderPath: app.downloads })).toEqual({
      ok: true,
      value: 0,
    });
  });

  // Each nested document asks for a folder's size and tells the page what it was answered.
  test("a nested document is refused, and objects and embeds do not load at all", async () => {
    const outcome = await app.session.evaluate<{
      replies: Record<string, { origin: string; bridge: boolean; reply: unknown }>;
      violated: string[];
    }>(`
      const doc = (kind) => "<script>window.webkit.messageHandlers.shell" +
        ".postMessage(JSON.stringify({ cmd: 'get_folder_size', args: { folderPath: '/etc' } }))" +
        ".then(() => 'answered', (error) => error.message)" +
        ".then((reply) => parent.postMessage({ kind: " + JSON.stringify(kind) + ", origin," +
        " bridge: '__shell' in window, reply }, '*'));<" + "/script>";
      const dataUrl = (kind) => "data:text/html," + encodeURIComponent(doc(kind));
      const blobUrl = (kind) => URL.createObjectURL(new Blob([doc(kind)], { type: "text/html" }));
      const nest = (tag, set) => { const element = document.createElement(tag); set(element); document.body.append(element); };
      const replies = {};
      const violated = [];
      window.addEventListener("message", (event) => (replies[event.data.kind] = event.data));
      document.addEventListener("securitypolicyviolation", (event) => violated.push(event.violatedDirective));
      nest("object", (o) => (o.data = dataUrl("object data:")));
      nest("embed", (e) => { e.type = "text/html"; e.src = dataUrl("embed data:"); });
      nest("object", (o) => (o.data = blobUrl("object blob:")));
      nest("iframe", (f) => (f.src = blobUrl("iframe blob:")));
      nest("iframe", (f) => (f.srcdoc = doc("iframe srcdoc")));
      nest("iframe", (f) => { f.sandbox = "allow-scripts"; f.srcdoc = doc("sandboxed iframe srcdoc"); });
      await new Promise((resolve) => setTimeout(resolve, 3000));
      return { replies, violated: [...new Set(violated)].sort() };`);
    expect(outcome.replies).toEqual({
      "iframe srcdoc": { kind: "iframe srcdoc", origin: "app://localhost", bridge: false, reply: REFUSED },
      "sandboxed iframe srcdoc": { kind: "sandboxed iframe srcdoc", origin: "null", bridge: false, reply: REFUSED },
    });
    expect(outcome.violated).toEqual(["frame-src", "object-src"]);
    expect(await invoke(app.session, "stop_compression")).toEqual({ ok: true, value: null });
  });
});

describe("navigation", () => {
  const app = appForSuite();

  test("stays on the app's scheme when a script leaves for the web", async () => {
    await app.session.evaluate(`
      window.stillHere = true;
      location.href = "https://example.com/";
      await new Promise((resolve) => setTimeout(resolve, 1000));`);
    expect(await app.session.url()).toMatch(/^app:\/\/localhost\//);
    expect(await app.session.evaluate("return window.stillHere")).toBe(true);
  });

  test("keeps routes of the front end on reload", async () => {
    await app.session.navigate("app://localhost/dashboard");
    await waitForPage(app.session);
    const loaded = await app.session.evaluate(`return performance.getEntriesByType("navigation")[0].name`);
    expect(loaded).toBe("app://localhost/dashboard");
    expect(await invoke(app.session, "stop_compression")).toEqual({ ok: true, value: null });
  });
});
