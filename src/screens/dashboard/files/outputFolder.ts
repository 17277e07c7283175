import { BaseDirectory, downloadDir, exists, joinPath, mkdir } from "../../../bridge";

const DEFAULT_FOLDER_NAME = "Pelquin";

/** "Pelquin" in the user's Downloads folder, created when missing; null when that fails. */
export async function prepareDefaultOutputFolder(): Promise<string | null> {
  try {
    const folder = await joinPath([await downloadDir(), DEFAULT_FOLDER_NAME]);
    if (!(await exists(folder))) {
      await mkdir(DEFAULT_FOLDER_NAME, { baseDir: BaseDirectory.Download, recursive: true });
    }
    return folder;
  } catch {
    return null;
  }
}
