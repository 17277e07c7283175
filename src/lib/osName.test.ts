import { afterEach, describe, expect, it, vi } from "vitest";
import { osName } from "./osName";

describe("osName", () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15", "macOS"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120.0", "Windows"],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)", "Linux"],
    ["Mozilla/5.0 (X11; FreeBSD amd64)", "Unknown"],
    // Tested in order: "mac" before "win", "win" before "linux".
    ["MAC and WIN", "macOS"],
    ["windows on linux", "Windows"],
  ])("%s → %s", (agent, name) => {
    vi.spyOn(navigator, "userAgent", "get").mockReturnValue(agent);
    expect(osName()).toBe(name);
  });
});
