import { spawn, type ChildProcess } from "node:child_process";
import { readdirSync, readFileSync, readlinkSync } from "node:fs";

/** A W3C WebDriver error answer. */
export class WebDriverError extends Error {
  constructor(
    readonly code: string,
    message: string,
  ) {
    super(`${code}: ${message}`);
  }
}

type Answer = { value: unknown };

function isErrorValue(value: unknown): value is { error: string; message: string } {
  return typeof value === "object" && value !== null && "error" in value;
}

async function request(
  base: string,
  method: string,
  path: string,
  body?: unknown,
  signal?: AbortSignal,
): Promise<unknown> {
  const response = await fetch(`${base}${path}`, {
    method,
    headers: body === undefined ? {} : { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal,
  });
  const answer = (await response.json()) as Answer;
  if (!response.ok || isErrorValue(answer.value)) {
    const value = answer.value as { error?: string; message?: string };
    throw new WebDriverError(value.error ?? String(response.status), value.message ?? "");
  }
  return answer.value;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// Page side: for the next two seconds, every 50 ms, gives a one-pixel box in the top left
// corner, above everything, the other of two near-white colours, each too faint to change the
// pixel (WebKit keeps an alpha of 1/255). The screenshot that follows takes the next frame.
const REDRAW = `
  let dot = document.getElementById("webdriver-redraw");
  if (!dot) {
    dot = document.createElement("div");
    dot.id = "webdriver-redraw";
    dot.style.cssText = "position: fixed; left: 0; top: 0; width: 1px; height: 1px; " +
      "z-index: 2147483647; pointer-events: none";
    document.documentElement.append(dot);
  }
  clearInterval(dot.redraws);
  const ends = Date.now() + 2000;
  dot.redraws = setInterval(() => {
    const white = dot.style.backgroundColor.startsWith("rgba(255,");
    dot.style.backgroundColor = white ? "rgb(254 254 254 / 0.004)" : "rgb(255 255 255 / 0.004)";
    if (Date.now() > ends) clearInterval(dot.redraws);
  }, 50);`;

/** The port that the process listens on at 127.0.0.1; null while it listens on none. */
function listeningPort(pid: number): number | null {
  const sockets = new Set<string>();
  let fds: string[];
  try {
    fds = readdirSync(`/proc/${pid}/fd`);
  } catch {
    return null; // ended
  }
  for (const fd of fds) {
    try {
      const inode = /^socket:\[(\d+)\]$/.exec(readlinkSync(`/proc/${pid}/fd/${fd}`))?.[1];
      if (inode) sockets.add(inode);
    } catch {
      // closed meanwhile
    }
  }
  if (sockets.size === 0) return null;
  // "sl local_address rem_address st ... inode": 0100007F:<port> in hex, state 0A is LISTEN.
  for (const line of readFileSync("/proc/net/tcp", "utf8").split("\n").slice(1)) {
    const [, local, , state, , , , , , inode] = line.trim().split(/\s+/);
    if (state === "0A" && inode && sockets.has(inode) && local?.startsWith("0100007F:")) {
      return parseInt(local.slice("0100007F:".length), 16);
    }
  }
  return null;
}

/** A WebKitWebDriver process on a port of its own. */
export class Driver {
  private constructor(
    readonly process: ChildProcess,
    readonly base: string,
  ) {}

  /**
   * Starts the driver on port 0, so that it binds a free port itself, and finds that port among
   * its listening sockets. A driver that ends first fails with what it wrote.
   */
  static async start(env: NodeJS.ProcessEnv): Promise<Driver> {
    const child = spawn("WebKitWebDriver", ["--port=0"], {
      env,
      stdio: ["ignore", "ignore", "pipe"],
    });
    let written = "";
    const collect = (data: Buffer) => (written += data.toString());
    child.stderr?.on("data", collect);
    // Once the driver has ended and all it wrote has been read.
    let closed = false;
    child.once("close", () => (closed = true));
    const pid = await new Promise<number>((resolve, reject) => {
      child.once("spawn", () => resolve(child.pid ?? -1));
      child.once("error", reject);
    });
    try {
      for (let attempt = 0; attempt < 300; attempt += 1) {
        if (closed) {
          const end = child.exitCode ?? child.signalCode;
          throw new Error(`WebKitWebDriver ended (${end}): ${written.trim()}`);
        }
        const port = listeningPort(pid);
        if (port !== null) {
          const driver = new Driver(child, `http://127.0.0.1:${port}`);
          await request(driver.base, "GET", "/status");
          return driver;
        }
        await sleep(100);
      }
      throw new Error("WebKitWebDriver did not listen within 30 seconds");
    } catch (error) {
      child.kill();
      throw error;
    } finally {
      child.stderr?.off("data", collect);
      child.stderr?.resume();
    }
  }

  async newSession(capabilities: Record<string, unknown>): Promise<Session> {
    const value = (await request(
      this.base,
      "POST",
      "/session",
      { capabilities: { alwaysMatch: capabilities } },
      AbortSignal.timeout(45_000),
    )) as { sessionId: string };
    return new Session(this.base, value.sessionId);
  }

  async stop(): Promise<void> {
    if (this.process.exitCode !== null) return;
    const ended = new Promise((resolve) => this.process.once("exit", resolve));
    this.process.kill();
    const killLater = setTimeout(() => this.process.kill("SIGKILL"), 5_000);
    await ended;
    clearTimeout(killLater);
  }
}

/** One automation session: the app's window, driven by the driver. */
export class Session {
  constructor(
    private readonly base: string,
    readonly id: string,
  ) {}

  private call(method: string, path: string, body?: unknown): Promise<unknown> {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  /** Runs the body as an async function of `args` in the page and returns what it returns. */
  async evaluate<T>(body: string, ...args: unknown[]): Promise<T> {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1)).then(
        (value) => done({ ok: true, value }),
        (error) => done({ ok: false, error: String(error) }));`;
    const result = (await this.call("POST", "/execute/async", { script, args })) as
      | { ok: true; value: T }
      | { ok: false; error: string };
    if (!result.ok) throw new Error(`page script failed: ${result.error}`);
    return result.value;
  }

  async url(): Promise<string> {
    return (await this.call("GET", "/url")) as string;
  }

  async navigate(url: string): Promise<void> {
    await this.call("POST", "/url", { url });
  }

  async title(): Promise<string> {
    return (await this.call("GET", "/title")) as string;
  }

  /**
   * The view as PNG bytes. The screenshot waits for the page's next frame, and a page painted
   * without compositing layers draws one only when something on it changes: a still page would
   * keep it waiting. So the page first redraws a pixel, without changing it, for a while.
   */
  async screenshot(): Promise<Buffer> {
    await this.evaluate(REDRAW);
    return Buffer.from((await this.call("GET", "/screenshot")) as string, "base64");
  }

  async setScriptTimeout(ms: number): Promise<void> {
    await this.call("POST", "/timeouts", { script: ms });
  }

  async delete(): Promise<void> {
    await this.call("DELETE", "");
  }
}
