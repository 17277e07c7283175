import { spawn, type ChildProcess } from "node:child_process";
import { createServer } from "node:net";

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

export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      const port = typeof address === "object" && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** A WebKitWebDriver process on a port of its own. */
export class Driver {
  private constructor(
    readonly process: ChildProcess,
    readonly base: string,
  ) {}

  static async start(env: NodeJS.ProcessEnv): Promise<Driver> {
    const port = await freePort();
    const child = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: "ignore" });
    const driver = new Driver(child, `http://127.0.0.1:${port}`);
    for (let attempt = 0; attempt < 100; attempt += 1) {
      if (child.exitCode !== null) throw new Error(`WebKitWebDriver ended with ${child.exitCode}`);
      try {
        await request(driver.base, "GET", "/status");
        return driver;
      } catch {
        await sleep(100);
      }
    }
    child.kill();
    throw new Error("WebKitWebDriver did not start");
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

  /** The view as PNG bytes. */
  async screenshot(): Promise<Buffer> {
    return Buffer.from((await this.call("GET", "/screenshot")) as string, "base64");
  }

  async setScriptTimeout(ms: number): Promise<void> {
    await this.call("POST", "/timeouts", { script: ms });
  }

  async delete(): Promise<void> {
    await this.call("DELETE", "");
  }
}
