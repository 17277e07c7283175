// The page side of the desktop shell: the one place that reads window.__shell.

export interface ShellEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

/** Removes a listener; the shell is told as well. */
export type Unlisten = () => Promise<void>;

export type CommandArgs = Record<string, unknown>;

/** The object the shell injects before the page's scripts run. */
export interface ShellBridge {
  /** Resolves with the command's answer; rejects with the plain error value (a string for app commands). */
  invoke(cmd: string, args: CommandArgs): Promise<unknown>;
  listen(event: string, handler: (event: ShellEvent) => void): Promise<() => unknown>;
}

declare global {
  interface Window {
    __shell?: ShellBridge;
  }
}

const NO_SHELL = "The desktop shell is not available";

function shell(): ShellBridge | undefined {
  return window.__shell;
}

/** Sends one command; the answer's type is the command's contract with the native side. */
export function invoke<T>(cmd: string, args: CommandArgs = {}): Promise<T> {
  const bridge = shell();
  if (bridge === undefined) return Promise.reject(NO_SHELL);
  return bridge.invoke(cmd, args) as Promise<T>;
}

/** Registers a handler for a native event until the returned release is called. */
export async function listen<T>(
  event: string,
  handler: (event: ShellEvent<T>) => void,
): Promise<Unlisten> {
  const bridge = shell();
  if (bridge === undefined) throw NO_SHELL;
  const unlisten = await bridge.listen(event, handler as (event: ShellEvent) => void);
  return async () => {
    await unlisten();
  };
}
