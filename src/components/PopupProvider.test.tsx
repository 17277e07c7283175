import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { PopupProvider, usePopup } from "./PopupProvider";

type Operations = ReturnType<typeof usePopup>;

function renderWithPopup() {
  const captured: { current?: Operations } = {};
  function Capture() {
    captured.current = usePopup();
    return <p>content</p>;
  }
  render(
    <PopupProvider>
      <Capture />
    </PopupProvider>,
  );
  return () => captured.current as Operations;
}

describe("PopupProvider", () => {
  it("shows a popup after its children and removes it after the button's handler", () => {
    const popup = renderWithPopup();
    const onPositive = vi.fn();
    const ownClose = vi.fn();
    act(() => popup().showPopup({ title: "Sorry!", message: "Try again", onPositive, onClose: ownClose }));
    expect(screen.getByText("content")).toBeTruthy();
    fireEvent.click(screen.getByText("OK"));
    expect(onPositive).toHaveBeenCalledOnce();
    expect(ownClose).not.toHaveBeenCalled();
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("replaces an open popup; the first one's handlers never run", () => {
    const popup = renderWithPopup();
    const first = vi.fn();
    const second = vi.fn();
    act(() => popup().showPopup({ message: "First", positiveLabel: "One", onPositive: first }));
    act(() => popup().showPopup({ message: "Second", positiveLabel: "Two", onPositive: second }));
    expect(screen.getAllByRole("dialog")).toHaveLength(1);
    expect(screen.queryByText("First")).toBeNull();
    fireEvent.click(screen.getByText("Two"));
    expect(second).toHaveBeenCalledOnce();
    expect(first).not.toHaveBeenCalled();
  });

  it("hidePopup removes the current popup", () => {
    const popup = renderWithPopup();
    act(() => popup().showPopup({ message: "Bye" }));
    act(() => popup().hidePopup());
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("usePopup outside a provider fails", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    function Orphan() {
      usePopup();
      return null;
    }
    expect(() => render(<Orphan />)).toThrow("usePopup must be used within a PopupProvider");
    vi.restoreAllMocks();
  });
});
