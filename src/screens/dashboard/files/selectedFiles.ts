import { stat } from "../../../bridge";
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
 * Calls on the way at once while a batch is read: enough to keep the shell busy, few enough that
 * sending them, and taking their answers, never holds the page for long.
 */
export const STAT_CALLS_IN_FLIGHT = 64;

/**
 * Reads the paths' file information, a few calls on the way at a time, into entries in the
 * paths' order; a path that cannot be read is left out.
 */
export async function readSelectedFiles(paths: readonly string[]): Promise<SelectedFile[]> {
  const read: (SelectedFile | null)[] = new Array<SelectedFile | null>(paths.length).fill(null);
  let next = 0;
  async function readOnward(): Promise<void> {
    while (next < paths.length) {
      const index = next++;
      const path = paths[index]!;
      try {
        const info = await stat(path);
        read[index] = selectedFile(path, info.size ?? 0);
      } catch {
        // Not admitted or gone: the file is simply not listed.
      }
    }
  }
  const readers = Math.min(STAT_CALLS_IN_FLIGHT, paths.length);
  await Promise.all(Array.from({ length: readers }, readOnward));
  return read.filter((file): file is SelectedFile => file !== null);
}
