import { describe, expect, it } from "vitest";
import { isNewerVersion, isOlderVersion } from "./compare";

// [current, other, other is higher]
const cases: [string, string, boolean][] = [
  ["0.10.0", "0.10.0", false],
  ["0.10.0", "0.10", false],
  ["0.10.0", "v0.10.0", false],
  ["v0.10", "0.10.0.0", false],
  ["0.10.0", "0.11.0", true],
  ["0.10.0", "0.11", true],
  ["0.10.0", "0.10.1", true],
  ["0.10.0", "0.10.0.1", true],
  ["0.10.0", "0.9.9", false],
  ["0.9.9", "0.10.0", true],
  ["1.2", "1.10", true],
  ["0.10.0", "0.10.0-beta", false],
  ["0.10.0-beta", "0.10.0", false],
  ["0.10.0", "0.10.0-beta.1", true],
  ["0.10.0", "0.11-rc", false],
  ["0.10.0", " 0 . 11 ", true],
  ["0.10.0", "0..10", false],
  ["0.10.0", "", false],
  ["", "0.0.1", true],
  ["0.10.0", "1.0.0", true],
  ["0.10.0", "V1.0.0", false],
  ["0.10.0", "vv1.0", false],
  ["0.10.0", "0x1.0", false],
  ["0.10.0", "1e1", false],
];

describe("version comparison", () => {
  it.each(cases)("%j against %j: higher %s", (current, other, higher) => {
    expect(isNewerVersion(current, other)).toBe(higher);
    expect(isOlderVersion(current, other)).toBe(higher);
  });
});
