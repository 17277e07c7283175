// The six application commands. Each returns the bridge's promise as it is:
// the answer, or a rejection with the back end's error text.

import { AppCommand } from "./names";
import { invoke } from "./shell";
import type { CompressionSettings, CompressionSummary, ScanSummary } from "./types";

export function getFolderSize(folderPath: string): Promise<number> {
  return invoke(AppCommand.getFolderSize, { folderPath });
}

export function scanFolder(folderPath: string): Promise<ScanSummary> {
  return invoke(AppCommand.scanFolder, { folderPath });
}

export function stopFolderScan(): Promise<null> {
  return invoke(AppCommand.stopFolderScan);
}

export function setupFilesCompression(
  outFolderPath: string,
  filePaths: string[],
  settings: CompressionSettings,
): Promise<null> {
  const { quality, size, speed } = settings;
  return invoke(AppCommand.setupFilesCompression, {
    outFolderPath,
    filePaths,
    settings: { quality, size, speed },
  });
}

export function startCompression(): Promise<CompressionSummary> {
  return invoke(AppCommand.startCompression);
}

export function stopCompression(): Promise<null> {
  return invoke(AppCommand.stopCompression);
}
