import { fireEvent, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { trackEvent } from "../../analytics/trackEvent";
import type { ScanSummary } from "../../bridge";
import { installFakeShell } from "../../test/fakeShell";
import { renderScreen, sentEvents } from "../testing/renderScreen";
import { ScanResultsScreen } from "./ScanResultsScreen";

vi.mock("../../analytics/trackEvent", () => ({ trackEvent: vi.fn() }));

function summary(counts: Partial<ScanSummary>): ScanSummary {
  return {
    image_count: 0,
    video_count: 0,
    total_image_size: 0,
    total_video_size: 0,
    compressed_image_count: 0,
    compressed_video_count: 0,
    ...counts,
  };
}

const FOUND = /^Found \d+ images and videos that are already compressed and will be copied$/;

function renderResults(stats?: ScanSummary) {
  return renderScreen("/scan-results", <ScanResultsScreen />, stats && { stats });
}

describe("ScanResultsScreen", () => {
  beforeEach(() => vi.mocked(trackEvent).mockClear());

  it("without a summary goes to the dashboard", () => {
    const view = renderResults();
    expect(view.pathname()).toBe("/dashboard");
  });

  it("with work shows both cards, the copied line and 'Start Compression'", () => {
    const shell = installFakeShell();
    const view = renderResults(
      summary({
        image_count: 12,
        video_count: 1,
        total_image_size: 1536,
        total_video_size: 1048576,
        compressed_image_count: 2,
        compressed_video_count: 1,
      }),
    );
    expect(screen.getByRole("heading").textContent).toBe("Scan Results");
    expect(screen.getByText("12 (1.50 KB)")).toBeTruthy();
    expect(screen.getByText("1 (1.00 MB)")).toBeTruthy();
    expect(screen.getByText(FOUND).textContent).toBe(
      "Found 3 images and videos that are already compressed and will be copied",
    );
    expect(screen.queryByText("No image or video to compress")).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "Start Compression" }));
    expect(sentEvents()).toEqual([["START_COMPRESSION_CLICKED", { type: "folders" }]]);
    expect(view.pathname()).toBe("/compressing");
    expect(view.state()).toEqual({ type: "folders" });
    expect(shell.calls).toEqual([]);
  });

  it.each([
    ["nothing at all", summary({}), false],
    ["only copies", summary({ compressed_image_count: 2, compressed_video_count: 2 }), true],
  ])("with %s offers only 'Go Back'", (_name, stats, found) => {
    const view = renderResults(stats);
    expect(screen.getAllByText("0 (None)")).toHaveLength(2);
    expect(screen.queryByText(FOUND) !== null).toBe(found);
    expect(screen.getByText("No image or video to compress")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Start Compression" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Go Back" }));
    expect(view.pathname()).toBe("/dashboard");
  });

  it("'Back' goes to the dashboard", () => {
    const view = renderResults(summary({ video_count: 1 }));
    expect(screen.queryByText(FOUND)).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    expect(view.pathname()).toBe("/dashboard");
    expect(sentEvents()).toEqual([]);
  });
});
