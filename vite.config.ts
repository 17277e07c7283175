import tailwindcss from "@tailwindcss/vite";
import { loadEnv, type Plugin } from "vite";
import { defineConfig } from "vitest/config";
import packageJson from "./package.json";
import { readSettings, type WebFontSettings } from "./src/settings";

/** The marker line in index.html that the links replace. */
const WEB_FONT_MARK = /\n\s*<!-- web-font links -->/;

function webFontLinks(fonts: WebFontSettings | null): string {
  if (fonts === null) return "";
  const family = "family=Inter:wght@300;400;500;600;700&display=swap";
  return [
    `<link rel="preconnect" href="${fonts.cssHost}" />`,
    `<link rel="preconnect" href="${fonts.filesHost}" crossorigin />`,
    `<link href="${fonts.cssHost}/css2?${family}" rel="stylesheet" />`,
  ]
    .map((link) => `\n    ${link}`)
    .join("");
}

/** Puts the web-font links in the page, or nothing when no font service is set. */
function webFonts(fonts: WebFontSettings | null): Plugin {
  return {
    name: "pelquin-web-fonts",
    transformIndexHtml: {
      order: "pre",
      handler: (html) => html.replace(WEB_FONT_MARK, webFontLinks(fonts)),
    },
  };
}

export default defineConfig(({ mode }) => {
  const settings = readSettings(loadEnv(mode, process.cwd(), "VITE_"));
  return {
    plugins: [tailwindcss(), webFonts(settings.webFonts)],
    // The package's version as the app's own: only this text reaches the bundle.
    define: { __APP_VERSION__: JSON.stringify(packageJson.version) },
    build: {
      outDir: "dist",
      emptyOutDir: true,
      // The page is embedded in the executable: a large chunk costs no download.
      chunkSizeWarningLimit: 4096,
      rollupOptions: {
        onwarn(warning, warn) {
          // The libraries' "use client" markers mean nothing in a single-page build.
          if (warning.code === "MODULE_LEVEL_DIRECTIVE") return;
          warn(warning);
        },
      },
    },
    test: {
      environment: "jsdom",
      include: ["src/**/*.test.{ts,tsx}"],
      setupFiles: ["src/test/setup.ts"],
      // A bound on real work only (a module loaded, a first render), which a loaded machine
      // must not reach; the tests wait on events, not on time.
      testTimeout: 120_000,
    },
  };
});
