import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { trackEvent } from "../analytics/trackEvent";
import { installFakeShell } from "../test/fakeShell";
import { UpdateChecker } from "./UpdateChecker";
import { readVersionDocument, type VersionDocument } from "./versionDocument";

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
vi.mock("../settings", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../settings")>();
  return { ...actual, settings: { ...actual.settings, websiteUrl: "https://pelquin.example/get" } };
});

const read = vi.mocked(readVersionDocument);
const track = vi.mocked(trackEvent);

const notice = () => screen.queryByRole("status", { name: "Update Available" });

/** Moves the clock on and lets the read's answer arrive. */
async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

async function renderWithUpdate(latest: string) {
  read.mockResolvedValue({ latest_version: latest });
  const view = render(<UpdateChecker />);
  await advance(2000);
  return view;
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  read.mockReset();
  track.mockReset();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("UpdateChecker", () => {
  it.each<[string, () => Promise<VersionDocument>]>([
    ["no document", async () => null],
    ["no field", async () => ({ min_supported_version: "9.0.0" })],
    ["a number", async () => ({ latest_version: 1 })],
    ["an empty text", async () => ({ latest_version: "" })],
    ["the running version", async () => ({ latest_version: "0.10.0" })],
    ["the running version as 0.10", async () => ({ latest_version: "0.10" })],
    ["the running version with a v", async () => ({ latest_version: "v0.10.0" })],
    ["an older version", async () => ({ latest_version: "0.9.9" })],
    ["a failed read", () => Promise.reject(new Error("permission-denied"))],
  ])("shows nothing for %s", async (_, answer) => {
    read.mockImplementation(answer);
    const { container } = render(<UpdateChecker />);
    await advance(2000);
    expect(read).toHaveBeenCalledOnce();
    expect(container.innerHTML).toBe("");
    expect(track).not.toHaveBeenCalled();
  });

  it.each(["0.10.1", "0.11", "v0.11.0", "0.10.0.1"])(
    "reads only after 2000 ms and then announces %s",
    async (latest) => {
      read.mockResolvedValue({ latest_version: latest });
      const { container } = render(<UpdateChecker />);
      await advance(1999);
      expect(read).not.toHaveBeenCalled();
      expect(container.innerHTML).toBe("");
      await advance(1);
      expect(read).toHaveBeenCalledOnce();
      expect(notice()?.textContent).toContain("A new version is available for Pelquin.");
    },
  );

  it("never reads when removed before the timer fires", async () => {
    read.mockResolvedValue({ latest_version: "1.0.0" });
    render(<UpdateChecker />).unmount();
    await advance(5000);
    expect(read).not.toHaveBeenCalled();
  });

  it("dismissing hides the notice for the rest of the run", async () => {
    await renderWithUpdate("0.11.0");
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(notice()).toBeNull();
    await advance(60_000);
    expect(notice()).toBeNull();
    expect(read).toHaveBeenCalledOnce();
    expect(track).not.toHaveBeenCalled();
  });

  it("Download Now reports the click and opens the site each time; the notice stays", async () => {
    const shell = installFakeShell(() => {
      throw "Operation not supported";
    });
    await renderWithUpdate("0.11.0");
    const download = screen.getByRole("button", { name: "Download Now" });
    fireEvent.click(download);
    await advance(0);
    fireEvent.click(download);
    await advance(0);
    expect(track.mock.calls).toEqual([["UPDATE_APP_CLICKED"], ["UPDATE_APP_CLICKED"]]);
    const open = { cmd: "plugin:shell|open", args: { path: "https://pelquin.example/get" } };
    expect(shell.calls).toEqual([open, open]);
    expect(notice()).not.toBeNull();
  });
});
