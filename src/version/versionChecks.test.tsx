import { act, render, screen } from "@testing-library/react";
import { BrowserRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppRoot } from "../app/AppRoot";
import { trackEvent } from "../analytics/trackEvent";
import { installFakeShell } from "../test/fakeShell";
import { readVersionDocument } from "./versionDocument";

vi.mock("../analytics/trackEvent", () => ({ trackEvent: vi.fn() }));
// The running version that the cases are written against, whatever package.json holds.
vi.mock("../analytics/events", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../analytics/events")>()),
  APP_VERSION: "0.10.0",
}));
vi.mock("./versionDocument", async (importOriginal) => ({
  ...(await importOriginal<typeof import("./versionDocument")>()),
  readVersionDocument: vi.fn(),
}));

const read = vi.mocked(readVersionDocument);

async function startApp() {
  installFakeShell();
  window.history.replaceState(null, "", "/");
  render(
    <BrowserRouter>
      <AppRoot />
    </BrowserRouter>,
  );
  await act(async () => {
    await vi.advanceTimersByTimeAsync(2000);
  });
}

const blockOverlay = () =>
  screen.queryByRole("alertdialog", { name: "Version No Longer Supported" })?.parentElement ??
  null;
const notice = () => screen.queryByRole("status", { name: "Update Available" });

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  read.mockReset();
  vi.mocked(trackEvent).mockReset();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("the version checks in the app root", () => {
  it("without a network show neither dialog and leave the screens alone", async () => {
    read.mockRejectedValue(new Error("Failed to get document because the client is offline."));
    await startApp();
    expect(read).toHaveBeenCalledTimes(2);
    expect(blockOverlay()).toBeNull();
    expect(notice()).toBeNull();
    expect(trackEvent).not.toHaveBeenCalled();
    expect(screen.getByRole("heading", { name: "Pelquin" })).toBeTruthy();
  });

  it("sit before the routes in order, and the block covers the notice", async () => {
    read.mockResolvedValue({ min_supported_version: "0.11.0", latest_version: "0.11.0" });
    await startApp();
    const overlay = blockOverlay();
    const box = notice();
    const firstScreen = screen.getByRole("heading", { name: "Pelquin" });
    expect(overlay).not.toBeNull();
    expect(box).not.toBeNull();
    const follows = (a: Node, b: Node) =>
      Boolean(a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING);
    expect(follows(overlay!, box!) && follows(box!, firstScreen)).toBe(true);
    expect(overlay!.className).toContain("inset-0");
    expect(Number(overlay!.style.zIndex)).toBeGreaterThan(Number(box!.style.zIndex));
  });
});
