import { fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { trackEvent } from "../../analytics/trackEvent";
import type { CompressionSummary } from "../../bridge";
import { installFakeShell, type FakeShell } from "../../test/fakeShell";
import { advance, deferred, eventNames, renderScreen, sentEvents } from "../testing/renderScreen";
import { CompressingScreen } from "./CompressingScreen";
import { ShellEventName } from "../../bridge/names";

vi.mock("../../analytics/trackEvent", () => ({ trackEvent: vi.fn() }));

const DIAGNOSTICS = [
  {
    source_container: "mp4",
    audio_codec: "aac",
    audio_channels: 2,
    audio_channel_layout: "stereo",
    audio_bitrate: 128000,
    input_mean_volume_db: -20,
    input_max_volume_db: -1,
    output_mean_volume_db: -20.5,
    output_max_volume_db: -1.2,
    mean_volume_delta_db: -0.5,
    max_volume_delta_db: -0.2,
    audio_loudness_impacted: false,
  },
];

const SUMMARY: CompressionSummary = {
  compressed_folder: "/home/u/Photos_compressed",
  original_size: 5000,
  compressed_size: 2000,
  compressed_images: 2,
  compressed_videos: 1,
  copied_files: 1,
  copied_files_size: 300,
  failed_files: ["/in/a.mov", "/in/b.mkv"],
  time_taken: 42,
  stopped_manually: false,
  video_audio_diagnostics: DIAGNOSTICS,
};

function compressionShell(confirmAnswer = false) {
  const run = deferred<CompressionSummary>();
  const shell = installFakeShell((cmd) => {
    if (cmd === "start_compression") return run.promise;
    if (cmd === "plugin:dialog|confirm") return confirmAnswer;
    return null;
  });
  return { shell, run };
}

function renderCompressing(state: unknown = { type: "files" }) {
  return renderScreen("/compressing", <CompressingScreen />, state);
}

const commands = (shell: FakeShell) => shell.calls.map((call) => call.cmd);
const heading = () => screen.getByRole("heading").textContent;
const percentLine = () => screen.getByText(/% Complete$/).textContent;
const path = () => document.querySelector(".file-path")?.textContent;

async function confirmStop() {
  fireEvent.click(screen.getByRole("button", { name: "Stop Compression" }));
  const dialog = screen.getByRole("dialog", { name: "Stop Compression" });
  fireEvent.click(within(dialog).getByRole("button", { name: "Stop Compression" }));
  await advance();
}

describe("CompressingScreen", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.mocked(trackEvent).mockClear();
  });
  afterEach(() => vi.useRealTimers());

  it("before the first event shows empty parentheses, 0% Complete and no path", async () => {
    const { shell } = compressionShell();
    renderCompressing();
    await advance();
    expect(heading()).toBe("Compressing ()");
    expect(percentLine()).toBe("0% Complete");
    expect(path()).toBe("");
    expect(screen.getByText("Currently processing:")).toBeTruthy();
    expect(sentEvents()).toEqual([["COMPRESSION_START", { type: "files" }]]);
    await advance(499);
    expect(commands(shell)).toEqual([]);
    await advance(1);
    expect(commands(shell)).toEqual(["start_compression"]);
  });

  it("counts only the files finished before the current one", async () => {
    const { shell } = compressionShell();
    renderCompressing();
    await advance(500);
    const seen: [string | null, string | null, string | undefined][] = [];
    for (let current = 1; current <= 4; current += 1) {
      shell.emit("compression:progress", { file_name: `/in/${current}.mp4`, current, total: 4 });
      await advance();
      seen.push([heading(), percentLine(), path()]);
    }
    expect(seen).toEqual([
      ["Compressing (1/4)", "0% Complete", "/in/1.mp4"],
      ["Compressing (2/4)", "25% Complete", "/in/2.mp4"],
      ["Compressing (3/4)", "50% Complete", "/in/3.mp4"],
      ["Compressing (4/4)", "75% Complete", "/in/4.mp4"],
    ]);
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("75");
  });

  it.each([
    [2, 3, "33% Complete"],
    [2, 8, "13% Complete"],
    [3, 8, "25% Complete"],
    [1, 1, "0% Complete"],
  ])("file %d of %d shows %s", async (current, total, text) => {
    const { shell } = compressionShell();
    renderCompressing();
    await advance(500);
    shell.emit("compression:progress", { file_name: "/in/x.jpg", current, total });
    await advance();
    expect(percentLine()).toBe(text);
  });

  it("shows the current path as it is on the disk, its hidden characters as marks", async () => {
    const { shell } = compressionShell();
    renderCompressing();
    await advance(500);
    const fileName = "/in/\u202Ereversed.mp4";
    shell.emit("compression:progress", { file_name: fileName, current: 1, total: 1 });
    await advance();
    expect(path()).toBe("/in/\\u{202E}reversed.mp4");
    expect(document.querySelector(".file-path bdi")?.getAttribute("dir")).toBe("ltr");
  });

  it("hands the summary on and reports COMPRESSION_DONE with its properties in order", async () => {
    const { shell, run } = compressionShell();
    const view = renderCompressing({ type: "folders" });
    await advance(500);
    run.resolve(SUMMARY);
    await advance();
    const [, done] = sentEvents()[1] ?? [];
    expect(sentEvents()[1]?.[0]).toBe("COMPRESSION_DONE");
    expect(Object.entries(done as object)).toEqual([
      ["original_size", 5000],
      ["compressed_size", 2000],
      ["compressed_images", 2],
      ["compressed_videos", 1],
      ["copied_files_count", 1],
      ["failed_files", "/in/a.mov,/in/b.mkv"],
      ["failed_files_count", 2],
      ["time", 42],
      ["video_audio_diagnostics", DIAGNOSTICS],
      ["type", "folders"],
    ]);
    expect(view.pathname()).toBe("/results");
    expect(view.state()).toEqual({ results: SUMMARY });
    expect(shell.listenerCount("compression:progress")).toBe(0);
    expect(shell.listenerCount(ShellEventName.closeRequested)).toBe(0);
  });

  it("a run without failures reports an empty failed_files text", async () => {
    const { run } = compressionShell();
    renderCompressing();
    await advance(500);
    run.resolve({ ...SUMMARY, failed_files: [] });
    await advance();
    expect(sentEvents()[1]?.[1]).toMatchObject({ failed_files: "", failed_files_count: 0 });
  });

  it("a failed run reports COMPRESSION_ERROR and goes to the dashboard", async () => {
    const { shell, run } = compressionShell();
    const view = renderCompressing(null);
    await advance(500);
    run.reject("No files selected for compression");
    await advance();
    expect(sentEvents()).toEqual([
      ["COMPRESSION_START", { type: "" }],
      ["COMPRESSION_ERROR", { error: "No files selected for compression", type: "" }],
    ]);
    expect(view.pathname()).toBe("/dashboard");
    expect(shell.listenerCount(ShellEventName.closeRequested)).toBe(0);
  });

  it("a stop during the wait reaches the back end first; the run ends on the results", async () => {
    const { shell, run } = compressionShell();
    const view = renderCompressing();
    await advance(100);
    fireEvent.click(screen.getByRole("button", { name: "Stop Compression" }));
    expect(
      screen.getByText(
        "Are you sure you want to stop the compression process? Any files compressed so far will be saved.",
      ),
    ).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    await confirmStop();
    expect(screen.queryByRole("dialog")).toBeNull();
    await advance(400);
    await confirmStop();
    expect(commands(shell)).toEqual(["stop_compression", "start_compression", "stop_compression"]);
    expect(eventNames()).toEqual([
      "COMPRESSION_START",
      "COMPRESSION_STOPPED",
      "COMPRESSION_STOPPED",
    ]);
    expect(sentEvents()[1]).toEqual(["COMPRESSION_STOPPED", { type: "files" }]);
    expect(view.pathname()).toBe("/compressing");

    run.resolve({ ...SUMMARY, stopped_manually: true });
    await advance();
    expect(view.pathname()).toBe("/results");
  });
});

describe("CompressingScreen close guard", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each([
    ["declined keeps the window", false, 0],
    ["confirmed closes it without a stop", true, 1],
  ])("while running, a close request asks first: %s", async (_name, answer, destroys) => {
    const { shell } = compressionShell(answer);
    renderCompressing();
    await advance();
    shell.emit(ShellEventName.closeRequested, null);
    await advance();
    expect(shell.calls.filter((call) => call.cmd === "plugin:dialog|confirm")).toEqual([
      {
        cmd: "plugin:dialog|confirm",
        args: {
          message: "Are you sure you want to quit the app?",
          title: "Compression in progress",
          kind: "error",
        },
      },
    ]);
    expect(commands(shell).filter((cmd) => cmd === "plugin:window|destroy")).toHaveLength(destroys);
    expect(commands(shell)).not.toContain("stop_compression");
    expect(shell.listenerCount(ShellEventName.closeRequested)).toBe(1);
  });

  it("is released when the screen is left", async () => {
    const { shell } = compressionShell();
    const view = renderCompressing();
    await advance();
    expect(shell.listenerCount(ShellEventName.closeRequested)).toBe(1);
    view.unmount();
    await advance();
    expect(shell.listenerCount(ShellEventName.closeRequested)).toBe(0);
    expect(shell.listenerCount("compression:progress")).toBe(0);
  });
});
