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

/** Reads the paths' file information one at a time; a path that cannot be read is left out. */
export async function readSelectedFiles(paths: readonly string[]): Promise<SelectedFile[]> {
  const files: SelectedFile[] = [];
  for (const path of paths) {
    try {
      const info = await stat(path);
      files.push(selectedFile(path, info.size ?? 0));
    } catch {
      // Not admitted or gone: the file is simply not listed.
    }
  }
  return files;
}
