import { createHash } from "node:crypto";
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { describe, expect, test } from "vitest";
import { appBinary, appForSuite } from "./support/app";

// The front end that the binary's build tree built and embedded.
const dist = join(dirname(appBinary), "dist");
const sha256 = (bytes: Buffer) => createHash("sha256").update(bytes).digest("hex");
/** The paths of the built files with this extension under the tree's dist/assets. */
const builtAssets = (extension: string) =>
  readdirSync(join(dist, "assets"))
    .filter((file) => file.endsWith(extension))
    .map((file) => `/assets/${file}`);
/** The start page's own script, as its index.html names it. */
const startScript = readFileSync(join(dist, "index.html"), "utf8").match(
  /<script type="module"[^>]* src="([^"]+)"/,
)?.[1];
/** The scripts that this one imports statically, itself included, as /assets/ paths. */
const staticImportsOf = (script: string): Set<string> => {
  const found = new Set<string>();
  const pending = [script];
  for (let path = pending.pop(); path !== undefined; path = pending.pop()) {
    if (found.has(path)) continue;
    found.add(path);
    const text = readFileSync(join(dist, path), "utf8");
    for (const [, name] of text.matchAll(/(?:from|import)\s*"\.\/([^"]+\.js)"/g)) {
      pending.push(`/assets/${name}`);
    }
  }
  return found;
};
// The screens after the welcome screen; the build names each one's chunk after it.
const laterScreens = [
  "DashboardScreen",
  "ScanningScreen",
  "ScanResultsScreen",
  "CompressingScreen",
  "ResultsScreen",
];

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
    expect(page.script).toBe(startScript);
  });

  test("paints with none of the other screens' chunks, and asks for them unasked", async () => {
    const firstPaint = staticImportsOf(startScript ?? "");
    const chunks = laterScreens.map((name) =>
      builtAssets(".js").find((path) => path.startsWith(`/assets/${name}-`)),
    );
    expect(chunks).not.toContain(undefined);
    expect(chunks.filter((chunk) => firstPaint.has(chunk ?? ""))).toEqual([]);
    // The page asks for a chunk and what it imports by a module-preload link.
    const asked = await app.session.evaluate<string[]>(
      `const asked = () => Array.from(document.querySelectorAll('link[rel="modulepreload"]'),
         (link) => new URL(link.href).pathname);
       for (let i = 0; i < 200 && !args[0].every((chunk) => asked().includes(chunk)); i += 1) {
         await new Promise((resolve) => setTimeout(resolve, 50));
       }
       return asked();`,
      chunks,
    );
    expect(asked).toEqual(expect.arrayContaining(chunks));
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
    ...builtAssets(".js").map((path) => [path, path, "text/javascript"]),
    ...builtAssets(".css").map((path) => [path, path, "text/css"]),
  ])("serves %j from the table", async (path, file, type) => {
    const fetched = await fetchInPage(`app://localhost${path}`);
    const bytes = readFileSync(join(dist, file));
    expect(fetched).toMatchObject({ status: 200, type, size: bytes.length, sha256: sha256(bytes) });
  });

  test("forbids frames, objects and embeds and nothing else", async () => {
    const fetched = await fetchInPage("app://localhost/");
    expect(fetched.policy).toBe("frame-src 'none'; object-src 'none'");
    const outcome = await app.session.evaluate(
      `const blocked = [];
       document.addEventListener("securitypolicyviolation",
         (event) => blocked.push(event.violatedDirective));
       const nest = (tag, set) => { const element = document.createElement(tag); set(element); document.body.append(element); };
       nest("iframe", (frame) => (frame.src = "app://localhost/logo.png"));
       nest("object", (object) => (object.data = "app://localhost/logo.png"));
       nest("embed", (embed) => (embed.src = "app://localhost/logo.png"));
       const script = document.createElement("script");
       script.textContent = "window.inlineRan = true";
       document.body.append(script);
       while (blocked.length < 3) await new Promise((resolve) => setTimeout(resolve, 20));
       return { blocked: blocked.sort(), evaluated: eval("20 + 22"), inline: window.inlineRan };`,
    );
    expect(outcome).toEqual({
      blocked: ["frame-src", "object-src", "object-src"],
      evaluated: 42,
      inline: true,
    });
  });
});
