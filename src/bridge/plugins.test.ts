import { describe, expect, it, vi } from "vitest";
import { installFakeShell, settle } from "../test/fakeShell";
import {
  confirmDialog,
  destroyWindow,
  downloadDir,
  exists,
  joinPath,
  mkdir,
  onCloseRequested,
  onDrop,
  openDialog,
  openUrl,
  revealItemInDir,
  fileSizes,
} from "./plugins";

describe("plug-in operations", () => {
  it("send their commands with the expected argument shapes", async () => {
    const shell = installFakeShell();
    await openDialog({ directory: true, multiple: false, defaultPath: "/out" });
    await confirmDialog("Are you sure you want to quit the app?", {
      title: "Compression in progress",
      kind: "error",
    });
    await downloadDir();
    await joinPath(["/home/u/Downloads", "Pelquin"]);
    await exists("/home/u/Downloads/Pelquin");
    await mkdir("Pelquin", { baseDir: 7, recursive: true });
    await fileSizes(["/a.jpg", "/b.mp4"]);
    await destroyWindow();
    await revealItemInDir("/out");
    await openUrl("https://example.com");
    expect(shell.calls).toEqual([
      {
        cmd: "plugin:dialog|open",
        args: { options: { directory: true, multiple: false, defaultPath: "/out" } },
      },
      {
        cmd: "plugin:dialog|confirm",
        args: {
          message: "Are you sure you want to quit the app?",
          title: "Compression in progress",
          kind: "error",
        },
      },
      { cmd: "plugin:path|resolve_directory", args: { directory: 7 } },
      { cmd: "plugin:path|join", args: { paths: ["/home/u/Downloads", "Pelquin"] } },
      { cmd: "plugin:fs|exists", args: { path: "/home/u/Downloads/Pelquin" } },
      { cmd: "plugin:fs|mkdir", args: { path: "Pelquin", options: { baseDir: 7, recursive: true } } },
      { cmd: "plugin:fs|stat", args: { paths: ["/a.jpg", "/b.mp4"] } },
      { cmd: "plugin:window|destroy", args: { label: "main" } },
      { cmd: "plugin:opener|reveal_item_in_dir", args: { paths: ["/out"] } },
      { cmd: "plugin:shell|open", args: { path: "https://example.com" } },
    ]);
  });

  it("pass the shell's rejection through", async () => {
    installFakeShell(() => {
      throw "Command plugin:fs|stat not allowed by ACL";
    });
    await expect(fileSizes(["/etc/shadow"])).rejects.toBe(
      "Command plugin:fs|stat not allowed by ACL",
    );
  });

  it("hand the drop payload to the handler until released", async () => {
    const shell = installFakeShell();
    const onPayload = vi.fn();
    const release = await onDrop(onPayload);
    shell.emit("shell:drag-drop", { paths: ["/a.jpg"], position: { x: 1, y: 2 } });
    await release();
    shell.emit("shell:drag-drop", { paths: ["/b.jpg"] });
    expect(onPayload.mock.calls).toEqual([[{ paths: ["/a.jpg"], position: { x: 1, y: 2 } }]]);
  });
});

describe("close request", () => {
  const destroys = (shell: ReturnType<typeof installFakeShell>) =>
    shell.calls.filter((call) => call.cmd === "plugin:window|destroy").length;

  it.each([
    ["lets the close go ahead", false, 1],
    ["keeps the window when prevented", true, 0],
  ])("%s", async (_name, prevent, destroyed) => {
    const shell = installFakeShell();
    await onCloseRequested(async (request) => {
      await settle();
      if (prevent) request.preventDefault();
    });
    shell.emit("shell:close-requested", null);
    await settle();
    await settle();
    expect(destroys(shell)).toBe(destroyed);
  });

  it("a failing handler does not keep the window open", async () => {
    const shell = installFakeShell();
    await onCloseRequested(() => {
      throw new Error("dialog failed");
    });
    shell.emit("shell:close-requested", null);
    await settle();
    expect(destroys(shell)).toBe(1);
  });
});
