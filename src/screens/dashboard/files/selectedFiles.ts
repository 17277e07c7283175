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

/** Only the path text counts: a folder named like a video passes. */
export function isMediaPath(path: string): boolean {
  const extension = extensionOf(path);
  return (
    extension !== "" && (imageExtensions.includes(extension) || videoExtensions.includes(extension))
  );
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

/** The media paths not yet in the list, compared as exact text. */
export function newMediaPaths(paths: readonly string[], list: readonly SelectedFile[]): string[] {
  const listed = new Set(list.map((file) => file.path));
  return paths.filter((path) => isMediaPath(path) && !listed.has(path));
}

/**
 * Paths per file-information call: a round trip costs far more than one read, and a batch
 * this size keeps the shell's turn, and the page's, to some tens of milliseconds.
 */
export const STAT_BATCH_PATHS = 2000;
/** Calls on the way at once, so that the shell reads one batch while the page takes another. */
export const STAT_CALLS_IN_FLIGHT = 2;

/**
 * Reads the paths' file information in batches, a few calls on the way at a time, into entries
 * in the paths' order; a path that cannot be read is left out.
 */
export async function readSelectedFiles(paths: readonly string[]): Promise<SelectedFile[]> {
  const batches: (SelectedFile | null)[][] = [];
  let next = 0;
  async function readOnward(): Promise<void> {
    while (next * STAT_BATCH_PATHS < paths.length) {
      const index = next++;
      const batch = paths.slice(index * STAT_BATCH_PATHS, (index + 1) * STAT_BATCH_PATHS);
      try {
        const sizes = await fileSizes(batch);
        batches[index] = batch.map((path, i) => {
          const size = sizes[i];
          // Not admitted or gone: the file is simply not listed.
          return typeof size === "number" ? selectedFile(path, size) : null;
        });
      } catch {
        batches[index] = [];
      }
    }
  }
  const readers = Math.min(STAT_CALLS_IN_FLIGHT, Math.ceil(paths.length / STAT_BATCH_PATHS));
  await Promise.all(Array.from({ length: readers }, readOnward));
  return batches.flat().filter((file): file is SelectedFile => file !== null);
}
