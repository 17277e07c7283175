import { fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { advance, renderScreen } from "../testing/renderScreen";
import { WelcomeScreen } from "./WelcomeScreen";

describe("WelcomeScreen", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("moves on to the dashboard after 3000 ms, once", async () => {
    const view = renderScreen("/", <WelcomeScreen />);
    expect(screen.getByText("Compress images and videos with ease")).toBeTruthy();
    await advance(2999);
    expect(view.pathname()).toBe("/");
    await advance(1);
    expect(view.pathname()).toBe("/dashboard");
    await advance(10_000);
    expect(view.paths()).toEqual(["/", "/dashboard"]);
  });

  it("'Get Started' goes at once, and the timer never fires afterwards", async () => {
    const view = renderScreen("/", <WelcomeScreen />);
    await advance(1000);
    fireEvent.click(screen.getByRole("button", { name: "Get Started" }));
    expect(view.pathname()).toBe("/dashboard");
    await advance(10_000);
    expect(view.paths()).toEqual(["/", "/dashboard"]);
  });
});
