import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { StrictMode } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { trackEvent } from "../analytics/trackEvent";
import { installFakeShell, settle } from "../test/fakeShell";
import { readVersionDocument, type VersionDocument } from "./versionDocument";
import { VersionGate } from "./VersionGate";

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

const blockDialog = () =>
  screen.queryByRole("alertdialog", { name: "Version No Longer Supported" });

async function renderGate(document: VersionDocument) {
  read.mockResolvedValue(document);
  render(<VersionGate />);
  await act(settle);
}

beforeEach(() => {
  read.mockReset();
  track.mockReset();
});

describe("VersionGate", () => {
  it.each<[string, VersionDocument]>([
    ["no document", null],
    ["no field", { latest_version: "9.0.0" }],
    ["a number", { min_supported_version: 1 }],
    ["an empty text", { min_supported_version: "" }],
    ["the running version", { min_supported_version: "0.10.0" }],
    ["the running version as 0.10", { min_supported_version: "0.10" }],
    ["the running version with a v", { min_supported_version: "v0.10.0" }],
    ["an older version", { min_supported_version: "0.9.5" }],
  ])("does not block for %s", async (_, document) => {
    await renderGate(document);
    expect(read).toHaveBeenCalledOnce();
    expect(blockDialog()).toBeNull();
    expect(track).not.toHaveBeenCalled();
  });

  it("does not block when the read fails", async () => {
    read.mockRejectedValue(new Error("Failed to get document because the client is offline."));
    const { container } = render(<VersionGate />);
    await act(settle);
    expect(container.innerHTML).toBe("");
    expect(track).not.toHaveBeenCalled();
  });

  it.each(["0.10.1", "0.11", "v1.0", "0.10.0.1"])(
    "blocks below %s and reports it once",
    async (minimum) => {
      await renderGate({ min_supported_version: minimum, latest_version: minimum });
      expect(blockDialog()).not.toBeNull();
      expect(track.mock.calls).toEqual([
        ["VERSION_BLOCKED", { currentVersion: "0.10.0", minBlockedVersion: minimum }],
      ]);
    },
  );

  it("reads at once, draws nothing while it waits, and acts once under strict mode", async () => {
    let answer: (document: VersionDocument) => void = () => {};
    read.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const { container } = render(
      <StrictMode>
        <VersionGate />
      </StrictMode>,
    );
    expect(read).toHaveBeenCalledOnce();
    expect(container.innerHTML).toBe("");
    await act(async () => answer({ min_supported_version: "1.0.0" }));
    expect(blockDialog()).not.toBeNull();
    expect(track).toHaveBeenCalledOnce();
  });

  it("cannot be closed: one button, and neither the overlay nor a key closes it", async () => {
    await renderGate({ min_supported_version: "1.0.0" });
    const dialog = blockDialog()!;
    expect(within(dialog).getAllByRole("button").map((b) => b.textContent)).toEqual([
      "Download Now",
    ]);
    expect(dialog.textContent).toContain(
      "This version of Pelquin is no longer supported and you should download the latest version.",
    );
    fireEvent.click(dialog.parentElement!);
    fireEvent.keyDown(dialog, { key: "Escape" });
    await act(settle);
    expect(blockDialog()).toBe(dialog);
  });

  it("Download Now reports the click and opens the site each time, failing or not", async () => {
    const shell = installFakeShell(() => {
      throw "Operation not supported";
    });
    await renderGate({ min_supported_version: "1.0.0" });
    track.mockReset();
    const download = screen.getByRole("button", { name: "Download Now" });
    fireEvent.click(download);
    await act(settle);
    fireEvent.click(download);
    await act(settle);
    expect(track.mock.calls).toEqual([
      ["UPDATE_APP_CLICKED", { source: "version_block" }],
      ["UPDATE_APP_CLICKED", { source: "version_block" }],
    ]);
    const open = { cmd: "plugin:shell|open", args: { path: "https://pelquin.example/get" } };
    expect(shell.calls).toEqual([open, open]);
    expect(blockDialog()).not.toBeNull();
  });
});
