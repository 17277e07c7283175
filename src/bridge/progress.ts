// The two progress subscriptions, one listener slot each.

import { AppEvent } from "./names";
import { listen, type Unlisten } from "./shell";
import type { CompressionProgress } from "./types";

interface Listening {
  active: boolean;
  release: Unlisten | null;
}

function releaseQuietly(release: Unlisten): void {
  release().catch(() => undefined);
}

/**
 * One slot per event. A new subscription replaces the old one, and nothing is
 * delivered after an unsubscribe, even when the registration was still under way.
 */
function createListenerSlot<T>(eventName: string) {
  let current: Listening | null = null;

  function unsubscribe(): void {
    if (current === null) return;
    const listening = current;
    current = null;
    listening.active = false;
    if (listening.release !== null) releaseQuietly(listening.release);
  }

  async function subscribe(onPayload: (payload: T) => void): Promise<void> {
    unsubscribe();
    const listening: Listening = { active: true, release: null };
    current = listening;
    try {
      const release = await listen<T>(eventName, (event) => {
        if (listening.active) onPayload(event.payload);
      });
      if (listening.active) listening.release = release;
      else releaseQuietly(release);
    } catch (error) {
      if (current === listening) current = null;
      throw error;
    }
  }

  return { subscribe, unsubscribe };
}

const folderScanSlot = createListenerSlot<string>(AppEvent.folderScanProgress);
const compressionSlot = createListenerSlot<CompressionProgress>(AppEvent.compressionProgress);

/** Calls back with the path of each file the scan reaches. */
export function subscribeFolderScanProgress(onPath: (path: string) => void): Promise<void> {
  return folderScanSlot.subscribe(onPath);
}

export function unsubscribeFolderScanProgress(): void {
  folderScanSlot.unsubscribe();
}

/** percent counts the files finished before the current one: (current - 1) / total * 100. */
export type CompressionProgressCallback = (
  fileName: string,
  current: number,
  total: number,
  percent: number,
) => void;

export function subscribeCompressionProgress(onProgress: CompressionProgressCallback): Promise<void> {
  return compressionSlot.subscribe(({ file_name, current, total }) => {
    onProgress(file_name, current, total, ((current - 1) / total) * 100);
  });
}

export function unsubscribeCompressionProgress(): void {
  compressionSlot.unsubscribe();
}
