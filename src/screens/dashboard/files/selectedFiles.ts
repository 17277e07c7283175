import { fileSizes } from "../../../bridge";
import { imageExtensions, videoExtensions } from "../../../lib/extensions";

export interface SelectedFile {
  path: string;
  size: number;
  type: "image" | "video";
  name: string;
}

/** The lower-cased text after the last ".", or the whole path when it has none. */
function extensionOf(path: string): string {
  return path.slice(path.lastIndexOf(".") + 1).toLowerCase();
}

const mediaExtensions: ReadonlySet<string> = new Set([...imageExtensions, ...videoExtensions]);

/** Only the path text counts: a folder named like a video passes. */
export function isMediaPath(path: string): boolean {
  return mediaExtensions.has(extensionOf(path));
}

/** The text after the last "/" or "\", or the whole path when that is empty. */
export function fileNameOf(path: string): string {
  const name = path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
  return name === "" ? path : name;
}

function selectedFile(path: string, size: number): SelectedFile {
  return {
    path,
    size,
    type: imageExtensions.includes(extensionOf(path)) ? "image" : "video",
    name: fileNameOf(path),
  };
}

/** Keeps the media paths not yet in the list, compared as exact text. */
export function newMediaPath(list: readonly SelectedFile[]): (path: string) => boolean {
  const listed = new Set(list.map((file) => file.path));
  return (path) => isMediaPath(path) && !listed.has(path);
}

/**
 * Paths per file-information call: a round trip costs far more than one read, and a batch
 * this size keeps the shell's turn, and the page's, to some tens of milliseconds.
 */
export const STAT_BATCH_PATHS = 2000;
/** Calls on the way at once, so that the shell reads one batch while the page takes another. */
export const STAT_CALLS_IN_FLIGHT = 2;

/** A batch's entries in order; null where a path cannot be read. */
async function readBatch(batch: readonly string[]): Promise<(SelectedFile | null)[]> {
  try {
    const sizes = await fileSizes(batch);
    return batch.map((path, i) => {
      const size = sizes[i];
      // Not admitted or gone: the file is simply not listed.
      return typeof size === "number" ? selectedFile(path, size) : null;
    });
  } catch {
    return [];
  }
}

/**
 * Reads the file information of the paths that `wanted` keeps into entries in the paths' order,
 * in batches, a few calls on the way at a time; a path that cannot be read is left out. Each
 * batch is sorted out just before its call, so that no turn of the page goes through them all.
 */
export async function readSelectedFiles(
  paths: readonly string[],
  wanted: (path: string) => boolean,
): Promise<SelectedFile[]> {
  const batches: (SelectedFile | null)[][] = [];
  let next = 0;
  async function readOnward(): Promise<void> {
    while (next * STAT_BATCH_PATHS < paths.length) {
      const index = next++;
      const batch = paths
        .slice(index * STAT_BATCH_PATHS, (index + 1) * STAT_BATCH_PATHS)
        .filter(wanted);
      batches[index] = batch.length === 0 ? [] : await readBatch(batch);
    }
  }
  const readers = Math.min(STAT_CALLS_IN_FLIGHT, Math.ceil(paths.length / STAT_BATCH_PATHS));
  await Promise.all(Array.from({ length: readers }, readOnward));
  return batches.flat().filter((file): file is SelectedFile => file !== null);
}
