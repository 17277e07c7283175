import { act, render, screen } from "@testing-library/react";
import { Suspense, type ComponentType } from "react";
import { describe, expect, it, vi } from "vitest";
import { deferred } from "../screens/testing/renderScreen";
import { screenChunk } from "./screenChunk";

const Found = () => <p>the screen</p>;

function inSuspense(Screen: ComponentType) {
  return render(
    <Suspense fallback={<p>waiting</p>}>
      <Screen />
    </Suspense>,
  );
}

describe("a screen in a chunk of its own", () => {
  it("waits for its chunk when shown first, and loads it once however often asked", async () => {
    const chunk = deferred<typeof Found>();
    const importScreen = vi.fn(() => chunk.promise);
    const { Screen, load } = screenChunk(importScreen);
    await act(async () => inSuspense(Screen));
    void load();
    expect(screen.getByText("waiting")).toBeTruthy();
    await act(async () => chunk.resolve(Found));
    expect(screen.getByText("the screen")).toBeTruthy();
    expect(importScreen).toHaveBeenCalledTimes(1);
  });

  it("shows a loaded chunk's screen in its first render, never the fallback", async () => {
    const { Screen, load } = screenChunk(async () => Found);
    await load();
    inSuspense(Screen);
    expect(screen.queryByText("waiting")).toBeNull();
    expect(screen.getByText("the screen")).toBeTruthy();
  });
});
