import { describe, expect, it } from "vitest";
import { formatBytes, formatDuration } from "./format";

describe("formatBytes", () => {
  it.each([
    [0, "None"],
    [-5, "None"],
    [1, "1.00 Bytes"],
    [1023, "1023.00 Bytes"],
    [1024, "1.00 KB"],
    [1536, "1.50 KB"],
    [204800, "200.00 KB"],
    [1048575, "1024.00 KB"],
    [1048576, "1.00 MB"],
    [1073741824, "1.00 GB"],
    [1099511627776, "1.00 TB"],
    [1024 ** 5, "1024.00 TB"],
  ])("%d bytes → %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
});

describe("formatDuration", () => {
  it.each([
    [0, "0s"],
    [42, "42s"],
    [59, "59s"],
    [60, "1m 0s"],
    [61, "1m 1s"],
    [3600, "1h 0s"],
    [3661, "1h 1m 1s"],
    [3725, "1h 2m 5s"],
    [7322, "2h 2m 2s"],
    [90061, "25h 1m 1s"],
  ])("%d s → %s", (seconds, text) => {
    expect(formatDuration(seconds)).toBe(text);
  });
});
