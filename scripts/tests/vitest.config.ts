import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// The set-up scripts, run on scratch copies of the project.
export default defineConfig({
  test: {
    root: fileURLToPath(new URL("../..", import.meta.url)),
    include: ["scripts/tests/**/*.test.ts"],
    environment: "node",
    // The first run fetches Node from the registry; later ones take it from npm's cache.
    testTimeout: 300_000,
  },
});
