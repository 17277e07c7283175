import { createHash } from "node:crypto";
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { describe, expect, test } from "vitest";
import { appBinary, appForSuite } from "./support/app";

// The front end that the binary's build tree built and embedded.
const dist = join(dirname(appBinary), "dist");
const sha256 = (bytes: Buffer) => createHash("sha256").update(bytes).digest("hex");
/** The path of the built file with this extension under the tree's dist/assets. */
const builtAsset = (extension: string) => {
  const name = readdirSync(join(dist, "assets")).find((file) => file.endsWith(extension));
  return `/assets/${name}`;
};

type Fetched = {
  status: number;
  type: string | null;
  policy: string | null;
  size: number;
  sha256: string;
};

describe("the page", () => {
  const app = appForSuite();

  const fetchInPage = (url: string) =>
    app.session.evaluate<Fetched>(
      `const response = await fetch(args[0]);
       const bytes = await response.arrayBuffer();
       const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
       return {
         status: response.status,
         type: response.headers.get("content-type"),
         policy: response.headers.get("content-security-policy"),
         size: bytes.byteLength,
         sha256: Array.from(digest, (byte) => byte.toString(16).padStart(2, "0")).join(""),
       };`,
      url,
    );

  test("is the embedded start page, loaded at the root of the app's origin", async () => {
    const page = await app.session.evaluate<{ loaded: string; text: string; script: unknown }>(
      `for (let i = 0; i < 200 && !document.body.innerText.includes("Pelquin"); i += 1) {
         await new Promise((resolve) => setTimeout(resolve, 50));
       }
       return {
         loaded: performance.getEntriesByType("navigation")[0].name,
         text: document.body.innerText,
         script: document.querySelector("script[type=module]")?.getAttribute("src"),
       };`,
    );
    expect(page.loaded).toBe("app://localhost/");
    expect(page.text).toContain("Pelquin");
    expect(page.script).toBe(builtAsset(".js"));
  });

  // Request path, the dist/ file whose bytes come back, the content type.
  test.each([
    ["/index.html", "index.html", "text/html"],
    ["/", "index.html", "text/html"],
    ["", "index.html", "text/html"],
    ["/dashboard", "index.html", "text/html"],
    ["/coffee-logo.svg", "index.html", "image/svg+xml"],
    ["/logo.png", "logo.png", "image/png"],
    ["/Logo.png", "index.html", "text/html"],
    [builtAsset(".js"), builtAsset(".js"), "text/javascript"],
    [builtAsset(".css"), builtAsset(".css"), "text/css"],
  ])("serves %j from the table", async (path, file, type) => {
    const fetched = await fetchInPage(`app://localhost${path}`);
    const bytes = readFileSync(join(dist, file));
    expect(fetched).toMatchObject({ status: 200, type, size: bytes.length, sha256: sha256(bytes) });
  });

  test("forbids frames and nothing else", async () => {
    const fetched = await fetchInPage("app://localhost/");
    expect(fetched.policy).toBe("frame-src 'none'");
    const outcome = await app.session.evaluate(
      `const blocked = new Promise((resolve) =>
         document.addEventListener("securitypolicyviolation",
           (event) => resolve(event.violatedDirective), { once: true }));
       const frame = document.createElement("iframe");
       frame.src = "app://localhost/logo.png";
       document.body.append(frame);
       const script = document.createElement("script");
       script.textContent = "window.inlineRan = true";
       document.body.append(script);
       return { blocked: await blocked, evaluated: eval("20 + 22"), inline: window.inlineRan };`,
    );
    expect(outcome).toEqual({ blocked: "frame-src", evaluated: 42, inline: true });
  });
});
