import { describe, expect, test } from "vitest";
import { appForSuite } from "./support/app";

describe("events and page scripts", () => {
  const app = appForSuite();

  test("a listener receives 10,000 events in order, and none after unlisten", async () => {
    const outcome = await app.session.evaluate<{ received: number[]; after: number }>(`
      const received = [];
      const unlisten = await window.__shell.listen("test:many", (event) => received.push(event.payload.n));
      const emits = [];
      for (let n = 0; n < 10000; n += 1) {
        emits.push(window.__shell.invoke("plugin:event|emit", { event: "test:many", payload: { n } }));
      }
      await Promise.all(emits);
      while (received.length < 10000) await new Promise((resolve) => setTimeout(resolve, 20));
      await unlisten();
      // Events come in the order they were sent: once the later one is in, a late one would be too.
      let otherCame;
      const other = new Promise((resolve) => (otherCame = resolve));
      await window.__shell.listen("test:other", () => otherCame());
      await window.__shell.invoke("plugin:event|emit", { event: "test:many", payload: { n: -1 } });
      await window.__shell.invoke("plugin:event|emit", { event: "test:other" });
      await other;
      return { received: received.slice(), after: received.length };`);
    expect(outcome.received).toEqual(Array.from({ length: 10000 }, (_, n) => n));
    expect(outcome.after).toBe(10000);
  });

  test("a link that leaves the app goes to the opener instead of the view", async () => {
    const prevented = await app.session.evaluate<Record<string, boolean>>(`
      const click = (href, target) => {
        const link = Object.assign(document.createElement("a"), { href, target });
        link.textContent = "x";
        document.body.append(link);
        const event = new MouseEvent("click", { bubbles: true, cancelable: true });
        link.dispatchEvent(event);
        link.remove();
        return event.defaultPrevented;
      };
      return {
        web: click("https://example.invalid/page", "_blank"),
        mail: click("mailto:someone@example.invalid", ""),
        own: click("app://localhost/#section", ""),
        file: click("file:///etc/passwd", ""),
      };`);
    expect(prevented).toEqual({ web: true, mail: true, own: false, file: false });
    expect(await app.session.url()).toMatch(/^app:\/\/localhost\//);
  });
});
