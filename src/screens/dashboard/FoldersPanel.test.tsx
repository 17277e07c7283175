import { fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { trackEvent } from "../../analytics/trackEvent";
import { installFakeShell } from "../../test/fakeShell";
import { advance, deferred, renderScreen, sentEvents } from "../testing/renderScreen";
import { FoldersPanel } from "./FoldersPanel";

vi.mock("../../analytics/trackEvent", () => ({ trackEvent: vi.fn() }));

const OPEN = "plugin:dialog|open";
const SIZE = "get_folder_size";

function renderPanel() {
  return renderScreen("/dashboard", <FoldersPanel />);
}

const selectFolderButton = () =>
  screen.getByRole("button", { name: /Select Folder|Checking size/ });
const field = () => screen.getByPlaceholderText("Select a folder...") as HTMLInputElement;

describe("FolderPicker", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.mocked(trackEvent).mockClear();
  });
  afterEach(() => vi.useRealTimers());

  it("measures the chosen folder, then goes to the scan with its path", async () => {
    const size = deferred<number>();
    const shell = installFakeShell((cmd) => {
      if (cmd === OPEN) return "/home/u/Photos";
      if (cmd === SIZE) return size.promise;
      return null;
    });
    const view = renderPanel();
    fireEvent.click(selectFolderButton());
    await advance();
    expect(field().value).toBe("/home/u/Photos");
    const busy = selectFolderButton() as HTMLButtonElement;
    expect(busy.textContent).toBe("Checking size...");
    expect(busy.disabled).toBe(true);

    await advance(1500);
    size.resolve(1536);
    await advance();
    expect(shell.calls).toEqual([
      { cmd: OPEN, args: { options: { directory: true, multiple: false } } },
      { cmd: SIZE, args: { folderPath: "/home/u/Photos" } },
    ]);
    expect(sentEvents()).toEqual([
      ["SELECT_FOLDER_START"],
      ["SELECT_FOLDER_DONE", { path: "/home/u/Photos" }],
      ["GET_FOLDER_SIZE_START", { path: "/home/u/Photos" }],
      [
        "GET_FOLDER_SIZE_DONE",
        { path: "/home/u/Photos", size: 1536, formattedSize: "1.50 KB", time: 1.5 },
      ],
    ]);
    expect(view.pathname()).toBe("/scanning");
    expect(view.state()).toEqual({ folderPath: "/home/u/Photos" });
  });

  it.each([
    ["cancelled", () => null, []],
    ["answered with nothing", () => "", []],
    [
      "failed",
      () => {
        throw "dialog broke";
      },
      [["SELECT_FOLDER_ERROR", { error: "dialog broke" }]],
    ],
  ])("a dialog %s reports 'error' and leaves the panel as it was", async (_name, answer, extra) => {
    const shell = installFakeShell((cmd) => (cmd === OPEN ? answer() : null));
    const view = renderPanel();
    fireEvent.click(selectFolderButton());
    await advance();
    expect(sentEvents()).toEqual([
      ["SELECT_FOLDER_START"],
      ...extra,
      ["SELECT_FOLDER_DONE", { path: "error" }],
    ]);
    expect(shell.calls.map((call) => call.cmd)).toEqual([OPEN]);
    expect(field().value).toBe("");
    expect(selectFolderButton().textContent).toBe("Select Folder");
    expect(view.paths()).toEqual(["/dashboard"]);
  });

  it("a folder that cannot be measured shows 'Error Occurred' and stays", async () => {
    installFakeShell((cmd) => {
      if (cmd === OPEN) return "C:\\Users";
      if (cmd === SIZE) throw "Access is denied. (os error 5)";
      return null;
    });
    const view = renderPanel();
    fireEvent.click(selectFolderButton());
    await advance();
    const dialog = screen.getByRole("dialog");
    expect(dialog.querySelector("h2")?.textContent).toBe("Error Occurred");
    expect(screen.getByText(
      "Default device folders like User or Library cannot be selected. Try again with another folder.",
    )).toBeTruthy();
    expect(screen.getAllByRole("button", { name: "Sure" })).toHaveLength(1);
    expect(sentEvents().at(-1)).toEqual([
      "GET_FOLDER_SIZE_ERROR",
      { path: "C:\\Users", error: "Access is denied. (os error 5)" },
    ]);
    expect(field().value).toBe("C:\\Users");
    expect(selectFolderButton().textContent).toBe("Select Folder");

    fireEvent.click(screen.getByRole("button", { name: "Sure" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(view.paths()).toEqual(["/dashboard"]);
  });
});
