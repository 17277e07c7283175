import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { Button } from "./Button";

const icon = <svg data-testid="icon" />;

describe("Button", () => {
  it("puts the icon before the label by default and after it for 'right'", () => {
    const { rerender } = render(<Button icon={icon}>Go</Button>);
    const button = screen.getByRole("button");
    expect(button.firstElementChild?.contains(screen.getByTestId("icon"))).toBe(true);
    expect(button.lastElementChild?.textContent).toBe("Go");

    rerender(
      <Button icon={icon} iconPosition="right">
        Go
      </Button>,
    );
    expect(button.firstElementChild?.textContent).toBe("Go");
    expect(button.lastElementChild?.contains(screen.getByTestId("icon"))).toBe(true);
  });

  it("while loading shows the spinner instead of the icon, keeps the label and cannot be clicked", () => {
    const onClick = vi.fn();
    render(
      <Button icon={icon} isLoading onClick={onClick}>
        Checking size...
      </Button>,
    );
    const button = screen.getByRole("button");
    expect(screen.queryByTestId("icon")).toBeNull();
    expect(screen.getByRole("status", { name: "Loading" })).toBeTruthy();
    expect(button.textContent).toBe("Checking size...");
    expect((button as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(button);
    expect(onClick).not.toHaveBeenCalled();
    // Only loading: it still scales under the pointer.
    expect(button.className).toContain("hover:scale-[1.02]");
  });

  it("when disabled is not clickable and shows the disabled look", () => {
    const onClick = vi.fn();
    render(
      <Button disabled onClick={onClick}>
        Compress All
      </Button>,
    );
    const button = screen.getByRole("button") as HTMLButtonElement;
    fireEvent.click(button);
    expect(onClick).not.toHaveBeenCalled();
    expect(button.disabled).toBe(true);
    expect(button.className).toContain("opacity-50");
    expect(button.className).toContain("cursor-not-allowed");
    expect(button.className).not.toContain("scale-");
  });

  it("passes other properties to the button and appends the extra class", () => {
    const onClick = vi.fn();
    render(
      <Button title="Remove" className="rounded-full" variant="ghost" fullWidth onClick={onClick}>
        x
      </Button>,
    );
    const button = screen.getByTitle("Remove");
    fireEvent.click(button);
    expect(onClick).toHaveBeenCalledOnce();
    expect(button.className).toMatch(/w-full/);
    expect(button.className.endsWith("rounded-full")).toBe(true);
    expect(button.className).not.toContain("opacity-50");
  });
});
