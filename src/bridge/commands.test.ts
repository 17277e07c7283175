import { describe, expect, it } from "vitest";
import { installFakeShell } from "../test/fakeShell";
import {
  getFolderSize,
  scanFolder,
  setupFilesCompression,
  startCompression,
  stopCompression,
  stopFolderScan,
} from "./commands";

describe("application command wrappers", () => {
  it("send each command with its exact argument object", async () => {
    const shell = installFakeShell();
    const settings = { quality: "great", size: "reduced", speed: "super-fast" } as const;
    await getFolderSize("C:\\Photos");
    await scanFolder("/home/u/Photos");
    await stopFolderScan();
    await setupFilesCompression("/out", ["/a.jpg", "/b.mp4"], { ...settings, extra: 1 } as typeof settings);
    await startCompression();
    await stopCompression();
    expect(shell.calls).toEqual([
      { cmd: "get_folder_size", args: { folderPath: "C:\\Photos" } },
      { cmd: "scan_folder", args: { folderPath: "/home/u/Photos" } },
      { cmd: "stop_folder_scan", args: {} },
      {
        cmd: "setup_files_compression",
        args: { outFolderPath: "/out", filePaths: ["/a.jpg", "/b.mp4"], settings },
      },
      { cmd: "start_compression", args: {} },
      { cmd: "stop_compression", args: {} },
    ]);
  });

  it("resolve with the answer and reject with the error text unchanged", async () => {
    installFakeShell((cmd) => {
      if (cmd === "get_folder_size") return 4096;
      throw "No files selected for compression";
    });
    await expect(getFolderSize("/x")).resolves.toBe(4096);
    await expect(startCompression()).rejects.toBe("No files selected for compression");
  });

  it("reject when the page runs without the shell", async () => {
    await expect(stopCompression()).rejects.toBeTypeOf("string");
  });
});
