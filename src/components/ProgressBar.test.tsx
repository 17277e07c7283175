import { render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { ProgressBar } from "./ProgressBar";

function fill(): HTMLElement {
  return screen.getByRole("progressbar").firstElementChild as HTMLElement;
}

describe("ProgressBar", () => {
  it.each([
    [50, 100, "50"],
    [3, 4, "75"],
    [150, 100, "100"],
    [-10, 100, "0"],
  ])("value %d of %d fills %s%%", async (value, max, share) => {
    render(<ProgressBar value={value} max={max} />);
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBe(share);
    await waitFor(() => expect(fill().style.width).toBe(`${share}%`));
  });

  it("moves the fill to the new share when the value changes", async () => {
    const { rerender } = render(<ProgressBar value={25} />);
    await waitFor(() => expect(fill().style.width).toBe("25%"));
    rerender(<ProgressBar value={60} />);
    await waitFor(() => expect(fill().style.width).toBe("60%"));
  });

  it("shows the label row with value and maximum only when asked", () => {
    const { rerender } = render(<ProgressBar value={3} max={10} />);
    expect(screen.queryByText("3/10")).toBeNull();
    rerender(<ProgressBar value={3} max={10} label="Files" />);
    expect(screen.getByText("Files")).toBeTruthy();
    expect(screen.getByText("3/10")).toBeTruthy();
  });
});
