import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterEach, expect, test } from "vitest";

// How scripts/test counts a CTest run: its ctest_counts function, run on CTest's own summaries.

const projectRoot = resolve(import.meta.dirname, "../..");
const countingFunction = /^ctest_counts\(\) \{\n[\s\S]*?\n\}$/m.exec(
  readFileSync(join(projectRoot, "scripts/test"), "utf8"),
)?.[0];

let scratch: string | undefined;
afterEach(() => scratch && rmSync(scratch, { recursive: true, force: true }));

function countsOf(log: string): string {
  if (countingFunction === undefined) throw new Error("scripts/test has no ctest_counts");
  scratch = mkdtempSync(join(tmpdir(), "pelquin-counts-"));
  writeFileSync(join(scratch, "ctest.log"), log);
  const script = `${countingFunction}\nctest_counts "$1"`;
  return execFileSync("bash", ["-c", script, "counts", join(scratch, "ctest.log")], {
    encoding: "utf8",
  }).trim();
}

test.each([
  ["all passed", "100% tests passed, 0 tests failed out of 3\n", "3 0"],
  ["one failed", "67% tests passed, 1 tests failed out of 3\n", "2 1"],
  [
    "skipped ones count as neither",
    [
      "2/4 Test #2: FileSystems/FuseOutputs.Landing/Fat32 ...***Skipped   0.00 sec",
      "75% tests passed, 1 tests failed out of 4",
      "",
      "The following tests did not run:",
      "\t  2 - FileSystems/FuseOutputs.Landing/Fat32 (Skipped)",
      "\t  3 - FileSystems/FuseOutputs.Landing/Exfat (Skipped)",
      "",
      "The following tests FAILED:",
      "\t  4 - Faults.Something (Failed)",
      "",
    ].join("\n"),
    "1 1",
  ],
])("%s", (_, log, counts) => {
  expect(countsOf(log)).toBe(counts);
});
