import { fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { trackEvent } from "../../analytics/trackEvent";
import type { ScanSummary } from "../../bridge";
import { installFakeShell, type FakeShell } from "../../test/fakeShell";
import { advance, deferred, eventNames, renderScreen, sentEvents } from "../testing/renderScreen";
import { ScanningScreen } from "./ScanningScreen";

vi.mock("../../analytics/trackEvent", () => ({ trackEvent: vi.fn() }));

const FOLDER = "/home/u/Photos";
const SUMMARY: ScanSummary = {
  image_count: 3,
  video_count: 2,
  total_image_size: 3000,
  total_video_size: 9000,
  compressed_image_count: 1,
  compressed_video_count: 0,
};

function scanningShell() {
  const scan = deferred<ScanSummary>();
  const shell = installFakeShell((cmd) => (cmd === "scan_folder" ? scan.promise : null));
  return { shell, scan };
}

const commands = (shell: FakeShell) => shell.calls.map((call) => call.cmd);
const path = () => document.querySelector(".file-path")?.textContent;

async function confirmStop() {
  fireEvent.click(screen.getByRole("button", { name: "Stop Scan" }));
  const dialog = screen.getByRole("dialog", { name: "Stop Scanning" });
  fireEvent.click(within(dialog).getByRole("button", { name: "Stop Scanning" }));
  await advance();
}

describe("ScanningScreen", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.mocked(trackEvent).mockClear();
  });
  afterEach(() => vi.useRealTimers());

  it("without a folder goes to the dashboard and starts nothing", async () => {
    const shell = installFakeShell();
    const view = renderScreen("/scanning", <ScanningScreen />);
    await advance(1000);
    expect(view.pathname()).toBe("/dashboard");
    expect(shell.calls).toEqual([]);
    expect(eventNames()).toEqual([]);
  });

  it("scans once after 500 ms, shows each reported path and hands on the summary", async () => {
    const { shell, scan } = scanningShell();
    const view = renderScreen("/scanning", <ScanningScreen />, { folderPath: FOLDER });
    await advance();
    expect(screen.getByRole("heading").textContent).toBe("Scanning folder...");
    expect(path()).toBe(FOLDER);
    expect(eventNames()).toEqual(["SCAN_START"]);
    await advance(499);
    expect(commands(shell)).toEqual([]);
    await advance(1);
    expect(shell.calls).toEqual([{ cmd: "scan_folder", args: { folderPath: FOLDER } }]);

    shell.emit("folder-scan:progress", `${FOLDER}/a.jpg`);
    shell.emit("folder-scan:progress", `${FOLDER}/notes.txt`);
    await advance();
    expect(path()).toBe(`${FOLDER}/notes.txt`);

    await advance(1234);
    scan.resolve(SUMMARY);
    await advance();
    expect(sentEvents()).toEqual([["SCAN_START"], ["SCAN_DONE", { time: 1.234, ...SUMMARY }]]);
    expect(Object.keys(sentEvents()[1]?.[1] as object)).toEqual([
      "time",
      "image_count",
      "video_count",
      "total_image_size",
      "total_video_size",
      "compressed_image_count",
      "compressed_video_count",
    ]);
    expect(view.pathname()).toBe("/scan-results");
    expect(view.state()).toEqual({ stats: SUMMARY });
    expect(shell.listenerCount("folder-scan:progress")).toBe(0);
    expect(commands(shell)).toEqual(["scan_folder"]);
  });

  it("a failed scan reports SCAN_ERROR and goes to the dashboard", async () => {
    const { shell, scan } = scanningShell();
    const view = renderScreen("/scanning", <ScanningScreen />, { folderPath: FOLDER });
    await advance(500);
    scan.reject("Access is denied. (os error 5)");
    await advance();
    expect(sentEvents()).toEqual([
      ["SCAN_START"],
      ["SCAN_ERROR", { path: FOLDER, error: "Access is denied. (os error 5)" }],
    ]);
    expect(view.pathname()).toBe("/dashboard");
    expect(shell.listenerCount("folder-scan:progress")).toBe(0);
  });

  it("'Cancel' closes the stop dialog and the scan goes on", async () => {
    const { shell, scan } = scanningShell();
    const view = renderScreen("/scanning", <ScanningScreen />, { folderPath: FOLDER });
    await advance(500);
    fireEvent.click(screen.getByRole("button", { name: "Stop Scan" }));
    expect(screen.getByText("Are you sure you want to stop the scanning process?")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    scan.resolve(SUMMARY);
    await advance();
    expect(commands(shell)).toEqual(["scan_folder"]);
    expect(view.pathname()).toBe("/scan-results");
  });

  it.each([
    ["answers", (scan: ReturnType<typeof deferred<ScanSummary>>) => scan.resolve(SUMMARY)],
    ["fails", (scan: ReturnType<typeof deferred<ScanSummary>>) => scan.reject("stopped")],
  ])("after a confirmed stop, a scan that %s later changes nothing", async (_name, settle) => {
    const { shell, scan } = scanningShell();
    const view = renderScreen("/scanning", <ScanningScreen />, { folderPath: FOLDER });
    await advance(500);
    await confirmStop();
    expect(commands(shell)).toEqual(["scan_folder", "stop_folder_scan"]);
    expect(view.pathname()).toBe("/dashboard");
    settle(scan);
    await advance(1000);
    expect(eventNames()).toEqual(["SCAN_START", "SCAN_STOPPED"]);
    expect(view.paths()).toEqual(["/scanning", "/dashboard"]);
  });
});
