import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

function run(command: string, args: string[]): string {
  return execFileSync(command, args, { encoding: "utf8" });
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** The visible top-level X window of the process. */
export async function windowOfProcess(pid: number): Promise<string> {
  for (let attempt = 0; attempt < 100; attempt += 1) {
    try {
      const ids = run("xdotool", ["search", "--onlyvisible", "--pid", String(pid)]).trim();
      if (ids) return ids.split("\n")[0]!;
    } catch {
      // xdotool exits non-zero while nothing matches
    }
    await sleep(100);
  }
  throw new Error(`no visible window of process ${pid}`);
}

export type Size = { width: number; height: number };

export function windowSize(id: string): Size {
  const info = run("xwininfo", ["-id", id]);
  const width = /Width: (\d+)/.exec(info);
  const height = /Height: (\d+)/.exec(info);
  if (!width || !height) throw new Error(`no size in xwininfo output:\n${info}`);
  return { width: Number(width[1]), height: Number(height[1]) };
}

/** The window's title as the window manager reads it (_NET_WM_NAME, UTF-8). */
export function windowTitle(id: string): string {
  const line = run("xprop", ["-id", id, "_NET_WM_NAME"]);
  const title = /= "(.*)"$/m.exec(line);
  if (!title) throw new Error(`no title in xprop output: ${line}`);
  return title[1]!;
}

/** The sizes of WM_NORMAL_HINTS, by their xprop names ("minimum", "maximum", "base"). */
export function normalHints(id: string): Record<string, Size> {
  const text = run("xprop", ["-id", id, "WM_NORMAL_HINTS"]);
  const sizes: Record<string, Size> = {};
  for (const [, name, width, height] of text.matchAll(
    /program specified (\w+) size: (\d+) by (\d+)/g,
  )) {
    sizes[name!] = { width: Number(width), height: Number(height) };
  }
  return sizes;
}

/** _NET_WM_ICON as numbers: width, height, then one ARGB value per pixel, per image. */
export function iconData(id: string): number[] {
  const text = run("xprop", ["-id", id, "-notype", "32c", "_NET_WM_ICON"]);
  const values = text.slice(text.indexOf("=") + 1);
  return values
    .split(",")
    .map((value) => value.trim())
    .filter((value) => value !== "")
    .map(Number);
}

/** Compiles one of the C helpers beside this file, once per test run. */
export const compiled = (() => {
  const binaries = new Map<string, string>();
  return (name: string, flags: string[]): string => {
    let binary = binaries.get(name);
    if (!binary) {
      binary = join(mkdtempSync(join(tmpdir(), "pelquin-x11-")), name);
      const source = fileURLToPath(new URL(`${name}.c`, import.meta.url));
      run("cc", ["-o", binary, source, ...flags]);
      binaries.set(name, binary);
    }
    return binary;
  };
})();

/** Asks the window to close the way a window manager's close button does. */
export function requestClose(id: string): void {
  run(compiled("close_request", ["-lX11"]), [id]);
}

/** Whether the task's state, read from its stat file, is a zombie's; a task gone counts too. */
function isZombie(statPath: string): boolean {
  try {
    const stat = readFileSync(statPath, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2).startsWith("Z");
  } catch {
    return true;
  }
}

/**
 * Whether the process has ended (gone, or a zombie its parent has not reaped yet). Its main
 * thread can be a zombie while other threads still run and its children are still its own, so
 * every thread is looked at.
 */
export function hasEnded(pid: number): boolean {
  let threads: string[];
  try {
    threads = readdirSync(`/proc/${pid}/task`);
  } catch {
    return true;
  }
  return threads.every((thread) => isZombie(`/proc/${pid}/task/${thread}/stat`));
}

export async function waitUntilEnded(pid: number): Promise<boolean> {
  for (let attempt = 0; attempt < 100; attempt += 1) {
    if (hasEnded(pid)) return true;
    await sleep(100);
  }
  return false;
}

/**
 * Drags the files with the mouse from a helper window beside the app's (which sits at the
 * screen's top left) to the point of the screen, as a user drags them from a file manager.
 * Resolves with the moment of the release (Date.now()) once the drag is over.
 */
export async function dragFiles(paths: string[], to: { x: number; y: number }): Promise<number> {
  const gtkFlags = run("pkg-config", ["--cflags", "--libs", "gtk+-3.0"]).trim().split(/\s+/);
  const source = spawn(compiled("drag_source", gtkFlags), ["1040", "100"], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  source.stdin.end(paths.map((path) => `${path}\0`).join(""));
  let said = "";
  source.stdout.on("data", (data: Buffer) => (said += data.toString()));
  /** Waits until the source says the word; false when it has not within the time. */
  const heard = async (word: string, timeoutMs: number): Promise<boolean> => {
    const deadline = Date.now() + timeoutMs;
    while (!said.includes(word)) {
      const end = source.exitCode;
      if (end !== null) throw new Error(`the drag source ended with ${end}`);
      if (Date.now() > deadline) return false;
      await sleep(20);
    }
    return true;
  };
  try {
    if (!(await heard("ready", 30_000))) throw new Error("the drag source did not show");
    const xdotool = (...args: string[]) => run("xdotool", args);
    xdotool("mousemove", "1140", "200");
    xdotool("mousedown", "1");
    for (const [x, y] of [[1130, 200], [1100, 210], [1000, 250], [to.x + 20, to.y], [to.x, to.y]]) {
      await sleep(150);
      xdotool("mousemove", String(x), String(y));
    }
    await sleep(300);
    xdotool("mouseup", "1");
    const released = Date.now();
    // Thousands of paths take a while to cross.
    await heard("ended", 60_000);
    await sleep(300);
    return released;
  } finally {
    source.kill();
  }
}
