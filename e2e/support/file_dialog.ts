import { execFileSync } from "node:child_process";

// The GTK file chooser that the app opens, driven from the keyboard as a user would: the
// location field (ctrl+l), the path, Return.

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function xdotool(...args: string[]): string {
  return execFileSync("xdotool", args, { encoding: "utf8" });
}

/** The process's visible top-level windows. */
export function visibleWindows(pid: number): string[] {
  try {
    return xdotool("search", "--onlyvisible", "--pid", String(pid)).trim().split("\n");
  } catch {
    return []; // xdotool exits non-zero while nothing matches
  }
}

/**
 * Waits for a visible window of the process other than the main window (or other than every
 * window given: a drop can leave one of GTK's own windows mapped).
 */
export async function waitForDialog(
  pid: number,
  mainWindow: string | readonly string[],
  timeoutMs = 15_000,
): Promise<string> {
  const known = typeof mainWindow === "string" ? [mainWindow] : mainWindow;
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const dialog = visibleWindows(pid).find((id) => id !== "" && !known.includes(id));
    if (dialog) return dialog;
    await sleep(100);
  }
  throw new Error(`no dialog window of process ${pid} appeared`);
}

export async function waitUntilClosed(
  pid: number,
  dialog: string,
  timeoutMs = 15_000,
): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (!visibleWindows(pid).includes(dialog)) return;
    await sleep(100);
  }
  throw new Error(`the dialog window ${dialog} is still open`);
}

/** Chooses the path in the file dialog that the app has just opened, and waits until it closes. */
export async function chooseInFileDialog(
  pid: number,
  mainWindow: string | readonly string[],
  path: string,
): Promise<void> {
  const dialog = await waitForDialog(pid, mainWindow);
  await sleep(500); // the dialog fills its views after it maps
  xdotool("windowfocus", "--sync", dialog);
  xdotool("key", "--clearmodifiers", "ctrl+l");
  await sleep(300);
  xdotool("type", "--delay", "20", path);
  await sleep(500);
  // The field completes a folder's name with a selected "/", and Return would then choose the
  // first entry inside the folder: the completion goes first.
  xdotool("key", "Delete");
  await sleep(200);
  xdotool("key", "Return");
  await waitUntilClosed(pid, dialog);
}
