import {
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  realpathSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, beforeAll } from "vitest";
import { Driver, type Session } from "./webdriver";

export const projectRoot = resolve(import.meta.dirname, "../..");
export const appBinary = resolve(projectRoot, process.env.PELQUIN_BINARY ?? "build/release/pelquin");
const artifactsDir = join(projectRoot, "e2e", "artifacts");

/**
 * Fresh per-user folders, so that the app's storage starts empty and stays out of $HOME: its
 * Downloads folder is `downloadsOf` them (named in the XDG user-dirs file).
 */
export function freshUserDirs(): string {
  const userDirs = mkdtempSync(join(tmpdir(), "pelquin-e2e-"));
  mkdirSync(downloadsOf(userDirs), { recursive: true });
  mkdirSync(join(userDirs, "config"), { recursive: true });
  writeFileSync(
    join(userDirs, "config", "user-dirs.dirs"),
    `XDG_DOWNLOAD_DIR="${downloadsOf(userDirs)}"\n`,
  );
  return userDirs;
}

/** The Downloads folder of the app started with these user folders. */
export function downloadsOf(userDirs: string): string {
  return join(userDirs, "Downloads");
}

export type RunningApp = {
  session: Session;
  /** The app's Downloads folder. */
  downloads: string;
  /** The app's process id. */
  pid: number;
  close: () => Promise<void>;
};

/** The processes whose parent is `pid`: none once it has gone. */
export function childrenOf(pid: number): number[] {
  const children: number[] = [];
  try {
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      const listed = readFileSync(`/proc/${pid}/task/${task}/children`, "utf8").trim();
      if (listed) children.push(...listed.split(/\s+/).map(Number));
    }
  } catch {
    return children;
  }
  return children;
}

/** The process's arguments, or none once it has gone. */
export function commandLine(pid: number): string[] {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0");
  } catch {
    return [];
  }
}

/** The app's children that are WebKit's own processes (its web and network processes). */
export function webKitChildren(pid: number): number[] {
  return childrenOf(pid).filter((child) => {
    try {
      return /\/WebKit\w*Process$/.test(realpathSync(`/proc/${child}/exe`));
    } catch {
      return false;
    }
  });
}

/** The app's running video encoder, if any. */
export function encoderOf(pid: number): number | undefined {
  return childrenOf(pid).find((child) => commandLine(child).includes("libx264"));
}

/** The hidden drafts in the folder. */
export const draftsIn = (folder: string): string[] =>
  readdirSync(folder).filter((name) => name.startsWith(".pelquin-"));

/** Polls `find` every 50 ms for up to a minute until it gives a value. */
export async function eventually<T>(find: () => T | undefined, what: string): Promise<T> {
  for (let attempt = 0; attempt < 1200; attempt += 1) {
    const found = find();
    if (found !== undefined) return found;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`${what} did not happen`);
}

function appProcess(driverPid: number, executable: string): number {
  const binary = realpathSync(executable);
  const found = childrenOf(driverPid).find((pid) => {
    try {
      return realpathSync(`/proc/${pid}/exe`) === binary;
    } catch {
      return false;
    }
  });
  if (found === undefined) throw new Error("the app process was not found");
  return found;
}

/**
 * Starts the app (the build's executable unless told) through WebKitWebDriver, with its storage
 * under `userDirs` and `environment` added to the tests' own. A `launcher` (a program and its
 * first arguments, such as a shell line that ends in `exec "$0" "$@"`) starts the executable, as
 * a desktop's launcher does. A session that does not come up on a loaded machine gets one more go
 * with a new driver.
 */
export async function startApp(
  userDirs = freshUserDirs(),
  binary = appBinary,
  environment: NodeJS.ProcessEnv = {},
  launcher: string[] = [],
): Promise<RunningApp> {
  try {
    return await startAppOnce(userDirs, binary, environment, launcher);
  } catch {
    return startAppOnce(userDirs, binary, environment, launcher);
  }
}

async function startAppOnce(
  userDirs: string,
  binary: string,
  environment: NodeJS.ProcessEnv,
  launcher: string[],
): Promise<RunningApp> {
  const driver = await Driver.start({
    ...process.env,
    ...environment,
    XDG_DATA_HOME: join(userDirs, "data"),
    XDG_CACHE_HOME: join(userDirs, "cache"),
    XDG_CONFIG_HOME: join(userDirs, "config"),
  });
  try {
    const [program = binary, ...first] = launcher;
    const args = launcher.length > 0 ? [...first, binary, "--automation"] : ["--automation"];
    const session = await driver.newSession({
      "webkitgtk:browserOptions": { binary: program, args },
    });
    const pid = appProcess(driver.process.pid ?? -1, binary);
    return {
      session,
      downloads: downloadsOf(userDirs),
      pid,
      close: async () => {
        await session.delete().catch(() => undefined);
        await driver.stop();
      },
    };
  } catch (error) {
    await driver.stop();
    throw error;
  }
}

/** Starts the app with its temporary folder (TMPDIR) in `temporary`. */
export async function startAppWithTemporaryFolder(temporary: string): Promise<RunningApp> {
  const userDirs = freshUserDirs();
  const saved = process.env.TMPDIR;
  process.env.TMPDIR = temporary;
  try {
    return await startApp(userDirs);
  } finally {
    if (saved === undefined) delete process.env.TMPDIR;
    else process.env.TMPDIR = saved;
  }
}

/** Closes the app, then removes its Downloads folder and the given folders of the test. */
export async function closeAndRemove(
  app: RunningApp | undefined,
  ...folders: (string | undefined)[]
): Promise<void> {
  await app?.close();
  for (const folder of [app?.downloads, ...folders]) {
    if (folder) rmSync(folder, { recursive: true, force: true });
  }
}

/** Waits until the page of the app has its bridge and has finished loading. */
export async function waitForPage(session: Session): Promise<void> {
  await session.evaluate(`
    for (let i = 0; i < 600; i += 1) {
      if (window.__shell && document.readyState === "complete") return;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    throw new Error("the page did not get ready");`);
}

export type CallOutcome =
  | { ok: true; value: unknown }
  | { ok: false; error: unknown; errorType: string };

/** Calls window.__shell.invoke in the page; a rejection comes back with the type of its value. */
export function invoke(session: Session, command: string, args?: unknown): Promise<CallOutcome> {
  return session.evaluate<CallOutcome>(
    `const [command, commandArgs] = args;
     try {
       return { ok: true, value: await window.__shell.invoke(command, commandArgs) };
     } catch (error) {
       const errorType = error instanceof Error ? "Error" : typeof error;
       return { ok: false, error, errorType };
     }`,
    command,
    args,
  );
}

export async function saveScreenshot(session: Session, name: string): Promise<string> {
  mkdirSync(artifactsDir, { recursive: true });
  const file = join(artifactsDir, `${name}.png`);
  writeFileSync(file, await session.screenshot());
  return file;
}

/**
 * The app of one describe block: started with its page loaded before the block's tests, closed
 * after them. The value stands for the running app once the block's tests run.
 */
export function appForSuite(): RunningApp {
  let running: RunningApp | undefined;
  beforeAll(async () => {
    running = await startApp();
    await waitForPage(running.session);
  });
  afterAll(async () => {
    await running?.close();
  });
  const current = (): RunningApp => {
    if (running === undefined) throw new Error("the app of this block has not started");
    return running;
  };
  return {
    get session() {
      return current().session;
    },
    get downloads() {
      return current().downloads;
    },
    get pid() {
      return current().pid;
    },
    close: () => current().close(),
  };
}
