import { fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../../test/fakeShell";
import { advance, renderScreen } from "../testing/renderScreen";
import { DashboardScreen } from "./DashboardScreen";
import { ShellEventName } from "../../bridge/names";

vi.mock("../../analytics/trackEvent", () => ({ trackEvent: vi.fn() }));

function fakeShell(): FakeShell {
  return installFakeShell((cmd, args) => {
    if (cmd === "plugin:path|resolve_directory") return "/home/u/Downloads";
    if (cmd === "plugin:path|join") return "/home/u/Downloads/Pelquin";
    if (cmd === "plugin:fs|exists") return true;
    if (cmd === "plugin:fs|stat") return (args.paths as string[]).map(() => 10);
    return null;
  });
}

const toggle = (name: "Files" | "Folders") => screen.getByRole("button", { name });

async function dropFile(shell: FakeShell, path: string) {
  shell.emit(ShellEventName.drop, { paths: [path] });
  await advance();
}

describe("DashboardScreen", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("starts on the files panel with 'Files' selected", async () => {
    fakeShell();
    renderScreen("/dashboard", <DashboardScreen />);
    await advance();
    expect(screen.getByText("Select files to compress")).toBeTruthy();
    expect(toggle("Files").getAttribute("aria-pressed")).toBe("true");
    expect(toggle("Files").className).toContain("text-[#7c3aed]");
    expect(toggle("Folders").getAttribute("aria-pressed")).toBe("false");
  });

  it("'Files' again keeps the list; 'Folders' and back starts the files panel afresh", async () => {
    const shell = fakeShell();
    renderScreen("/dashboard", <DashboardScreen />);
    await advance();
    await dropFile(shell, "/m/a.jpg");
    fireEvent.change(screen.getByLabelText("Quality"), { target: { value: "best" } });

    fireEvent.click(toggle("Files"));
    expect(screen.getByText("a.jpg")).toBeTruthy();

    const prepares = () =>
      shell.calls.filter((call) => call.cmd === "plugin:path|resolve_directory").length;
    const preparedOnFirstMount = prepares();

    fireEvent.click(toggle("Folders"));
    expect(screen.getByText("Select folder with images and videos")).toBeTruthy();
    expect(screen.queryByText("a.jpg")).toBeNull();
    expect(toggle("Folders").getAttribute("aria-pressed")).toBe("true");
    // Drops reach only the files panel.
    await dropFile(shell, "/m/b.jpg");

    fireEvent.click(toggle("Files"));
    await advance();
    expect(screen.getByText("Add Photos & Videos")).toBeTruthy();
    await dropFile(shell, "/m/c.jpg");
    expect(screen.queryByText("b.jpg")).toBeNull();
    expect((screen.getByLabelText("Quality") as HTMLSelectElement).value).toBe("great");
    expect(screen.getByText("c.jpg")).toBeTruthy();
    expect(prepares()).toBeGreaterThan(preparedOnFirstMount);
  });
});
