import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// The real window under a display (DISPLAY), driven through WebKitWebDriver.
export default defineConfig({
  test: {
    root: fileURLToPath(new URL("..", import.meta.url)),
    include: ["e2e/**/*.test.ts"],
    environment: "node",
    globalSetup: ["e2e/support/scratch.ts"],
    // One window at a time: the tests find it on the display.
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 180_000,
    // A window test that fails once on a loaded machine gets one more go; a real fault fails twice.
    retry: 1,
  },
});
