import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// The long-session benchmark: the real window under a display (DISPLAY), driven through
// WebKitWebDriver.
export default defineConfig({
  test: {
    root: fileURLToPath(new URL("../..", import.meta.url)),
    include: ["bench/session/*.measure.ts"],
    environment: "node",
    globalSetup: ["e2e/support/scratch.ts"],
    fileParallelism: false,
    testTimeout: 3_600_000,
    hookTimeout: 600_000,
  },
});
