import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { CompressionSummary } from "../../bridge";
import { installFakeShell, settle } from "../../test/fakeShell";
import { renderScreen } from "../testing/renderScreen";
import { ResultsScreen } from "./ResultsScreen";

function summary(values: Partial<CompressionSummary> = {}): CompressionSummary {
  return {
    compressed_folder: "/home/u/Photos_compressed",
    original_size: 3 * 1048576,
    compressed_size: 1048576,
    compressed_images: 4,
    compressed_videos: 1,
    copied_files: 2,
    copied_files_size: 1536,
    failed_files: [],
    time_taken: 3725,
    stopped_manually: false,
    video_audio_diagnostics: [],
    ...values,
  };
}

function renderResults(results?: CompressionSummary) {
  return renderScreen("/results", <ResultsScreen />, results && { results });
}

const valueOf = (label: string) => screen.getByText(label).nextElementSibling?.textContent?.trim();

describe("ResultsScreen", () => {
  it("shows the six values and the space saved", () => {
    renderResults(summary());
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Compression Complete!");
    const labels = [
      "Original Size",
      "Compressed Size",
      "Images Compressed",
      "Videos Compressed",
      "Files Copied",
      "Time Taken",
      "Space Saved",
    ];
    expect(labels.map(valueOf)).toEqual([
      "3.00 MB",
      "1.00 MB",
      "4",
      "1",
      "2 (1.50 KB)",
      "1h 2m 5s",
      "2.00 MB",
    ]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it.each([
    [
      "nothing compressed",
      { original_size: 0, compressed_size: 0, copied_files: 0, time_taken: 42 },
      ["None", "None", "0", "42s", "None"],
    ],
    [
      "a larger output",
      { original_size: 1000, compressed_size: 1200, copied_files: 0, time_taken: 0 },
      ["1000.00 Bytes", "1.17 KB", "0", "0s", "None"],
    ],
  ])("%s shows 'None' as the space saved", (_name, values, texts) => {
    renderResults(summary(values));
    const labels = ["Original Size", "Compressed Size", "Files Copied", "Time Taken"];
    expect([...labels, "Space Saved"].map(valueOf)).toEqual(texts);
  });

  const nothingCompressed = { compressed_images: 0, compressed_videos: 0 };
  it.each([
    ["only copies", true, { ...nothingCompressed, copied_files: 3 }],
    [
      "copies after a stop",
      false,
      { ...nothingCompressed, copied_files: 3, stopped_manually: true },
    ],
    ["nothing at all", false, { ...nothingCompressed, copied_files: 0 }],
    ["a compressed video", false, { compressed_images: 0, compressed_videos: 1, copied_files: 3 }],
  ])("with %s the already-compressed popup opens: %s", (_name, opens, values) => {
    renderResults(summary(values));
    const dialog = screen.queryByRole("dialog", { name: "Already Compressed" });
    expect(dialog !== null).toBe(opens);
    if (dialog === null) return;
    const message =
      "Sorry! All the files were already compressed. Pelquin can't compress any further without compromising the quality.";
    expect(within(dialog).getByText(message)).toBeTruthy();
    const buttons = within(dialog).getAllByRole("button");
    expect(buttons.map((button) => button.textContent)).toEqual(["Got it"]);
    fireEvent.click(within(dialog).getByRole("button", { name: "Got it" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  describe("files that could not be compressed", () => {
    const failedList = () => screen.queryByRole("list");

    it("are counted and listed by path, one cut line each, in a list that scrolls", () => {
      const failed = ["/home/u/Photos/holiday.jpg", "/home/u/Photos/a very long folder/v.mp4"];
      renderResults(summary({ failed_files: failed }));
      const list = screen.getByRole("list", { name: "2 files could not be compressed" });
      const rows = within(list).getAllByRole("listitem");
      expect(rows.map((row) => row.textContent)).toEqual(failed);
      for (const row of rows) {
        expect(row.querySelector(".file-path")?.textContent).toBe(row.textContent);
      }
      const view = list.parentElement;
      expect(view?.classList).toContain("overflow-y-auto");
      expect(view?.classList).toContain("max-h-36");
      // The card still shows its values above the list.
      expect(valueOf("Images Compressed")).toBe("4");
    });

    it("show each path as it is on the disk, its hidden characters as marks", () => {
      renderResults(summary({ failed_files: ["/in/broken-ps\u2029sep.jpg", "/in/\u202Ev.mp4"] }));
      const rows = within(screen.getByRole("list")).getAllByRole("listitem");
      const shown = ["/in/broken-ps\\u{2029}sep.jpg", "/in/\\u{202E}v.mp4"];
      expect(rows.map((row) => row.textContent)).toEqual(shown);
      expect(rows.map((row) => row.querySelector<HTMLElement>(".file-path")?.title)).toEqual(shown);
      for (const row of rows) expect(row.querySelector("bdi")?.dir).toBe("ltr");
    });

    it("one failure is named in the singular", () => {
      renderResults(summary({ failed_files: ["/home/u/broken.jpg"] }));
      expect(screen.getByRole("list", { name: "1 file could not be compressed" })).toBeTruthy();
    });

    it("add nothing to the screen when there are none", () => {
      renderResults(summary({ failed_files: [] }));
      expect(failedList()).toBeNull();
      expect(screen.queryByText(/could not be compressed/)).toBeNull();
      expect(screen.queryByRole("heading", { level: 2 })).toBeNull();
    });

    it("keep the already-compressed popup shut when the rest was only copied", () => {
      const failed_files = ["/home/u/holiday.jpg", "/home/u/v.mp4"];
      renderResults(summary({ ...nothingCompressed, copied_files: 1, failed_files }));
      expect(screen.queryByRole("dialog")).toBeNull();
      expect(failedList()).not.toBeNull();
    });
  });

  it("'Open Folder' reveals the output folder and stays, also when that fails", async () => {
    const shell = installFakeShell(() => {
      throw "Operation not supported";
    });
    const view = renderResults(summary());
    fireEvent.click(screen.getByRole("button", { name: "Open Folder" }));
    await act(settle);
    expect(shell.calls).toEqual([
      { cmd: "plugin:opener|reveal_item_in_dir", args: { paths: ["/home/u/Photos_compressed"] } },
    ]);
    expect(view.paths()).toEqual(["/results"]);
    expect(screen.getByText("Compression Complete!")).toBeTruthy();
  });

  it("'Done' goes to the dashboard; without a summary the screen goes there itself", () => {
    const view = renderResults(summary());
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    expect(view.pathname()).toBe("/dashboard");
    view.unmount();
    expect(renderResults().pathname()).toBe("/dashboard");
  });
});
