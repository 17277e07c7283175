import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { ConfirmDialog } from "./ConfirmDialog";

describe("ConfirmDialog", () => {
  it("renders nothing while closed", () => {
    const { container } = render(<ConfirmDialog open={false} message="Hidden" />);
    expect(container.innerHTML).toBe("");
  });

  it("has one button without onNegative, even with a negative label", () => {
    render(<ConfirmDialog open message="Done" negativeLabel="Cancel" onPositive={() => {}} />);
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["OK"]);
  });

  it("shows the negative then the positive button, and runs each handler before onClose", () => {
    const order: string[] = [];
    render(
      <ConfirmDialog
        open
        title="Stop Scanning"
        message="Are you sure?"
        positiveLabel="Stop Scanning"
        onPositive={() => order.push("positive")}
        onNegative={() => order.push("negative")}
        onClose={() => order.push("close")}
      />,
    );
    expect(screen.getByRole("heading").textContent).toBe("Stop Scanning");
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual([
      "Cancel",
      "Stop Scanning",
    ]);
    fireEvent.click(screen.getByText("Cancel"));
    fireEvent.click(screen.getByText("Stop Scanning", { selector: "span" }));
    expect(order).toEqual(["negative", "close", "positive", "close"]);
  });

  it("ignores clicks on the overlay and disables both buttons while loading", () => {
    const onClose = vi.fn();
    render(<ConfirmDialog open message="Wait" onNegative={() => {}} onClose={onClose} loading />);
    const overlay = screen.getByRole("dialog").parentElement as HTMLElement;
    fireEvent.click(overlay);
    expect(onClose).not.toHaveBeenCalled();
    for (const button of screen.getAllByRole("button")) {
      expect((button as HTMLButtonElement).disabled).toBe(true);
    }
  });
});
