import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, settle } from "../test/fakeShell";
import {
  subscribeCompressionProgress,
  subscribeFolderScanProgress,
  unsubscribeCompressionProgress,
  unsubscribeFolderScanProgress,
} from "./progress";

afterEach(() => {
  unsubscribeCompressionProgress();
  unsubscribeFolderScanProgress();
});

describe("compression progress", () => {
  it.each([
    [1, 4, 0],
    [2, 4, 25],
    [4, 4, 75],
    [1, 1, 0],
    [2, 3, (1 / 3) * 100],
  ])("file %d of %d is %d percent", async (current, total, percent) => {
    const shell = installFakeShell();
    const onProgress = vi.fn();
    await subscribeCompressionProgress(onProgress);
    shell.emit("compression:progress", { file_name: "/in/a.mp4", current, total });
    expect(onProgress).toHaveBeenCalledWith("/in/a.mp4", current, total, percent);
  });

  it("stops calling back after unsubscribe and releases the listener", async () => {
    const shell = installFakeShell();
    const onProgress = vi.fn();
    await subscribeCompressionProgress(onProgress);
    unsubscribeCompressionProgress();
    await settle();
    shell.emit("compression:progress", { file_name: "/a", current: 1, total: 2 });
    expect(onProgress).not.toHaveBeenCalled();
    expect(shell.listenerCount("compression:progress")).toBe(0);
  });
});

describe("folder-scan progress", () => {
  it("calls back with the payload as it is", async () => {
    const shell = installFakeShell();
    const onPath = vi.fn();
    await subscribeFolderScanProgress(onPath);
    shell.emit("folder-scan:progress", "/photos/x.jpg");
    shell.emit("folder-scan:progress", "/photos/notes.txt");
    expect(onPath.mock.calls).toEqual([["/photos/x.jpg"], ["/photos/notes.txt"]]);
  });

  it("unsubscribe with an empty slot does nothing", () => {
    installFakeShell();
    expect(() => unsubscribeFolderScanProgress()).not.toThrow();
    expect(() => unsubscribeFolderScanProgress()).not.toThrow();
  });

  it("an unsubscribe before the registration completes still releases it", async () => {
    const shell = installFakeShell();
    const hold = shell.holdListens();
    const onPath = vi.fn();
    const subscribed = subscribeFolderScanProgress(onPath);
    unsubscribeFolderScanProgress();
    hold.release();
    await subscribed;
    await settle();
    shell.emit("folder-scan:progress", "/late.jpg");
    expect(onPath).not.toHaveBeenCalled();
    expect(shell.listenerCount("folder-scan:progress")).toBe(0);
  });

  it("a second subscription replaces the first", async () => {
    const shell = installFakeShell();
    const first = vi.fn();
    const second = vi.fn();
    await subscribeFolderScanProgress(first);
    await subscribeFolderScanProgress(second);
    await settle();
    shell.emit("folder-scan:progress", "/a.jpg");
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledWith("/a.jpg");
    expect(shell.listenerCount("folder-scan:progress")).toBe(1);
  });

  it("a failed registration rejects and leaves the slot empty", async () => {
    await expect(subscribeFolderScanProgress(() => {})).rejects.toBeTypeOf("string");
    expect(() => unsubscribeFolderScanProgress()).not.toThrow();
  });
});
