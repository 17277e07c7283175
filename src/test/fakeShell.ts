// A stand-in for the object the desktop shell injects, recording every call.

import type { CommandArgs, ShellBridge, ShellEvent } from "../bridge/shell";

type Handler = (event: ShellEvent) => void;

export interface FakeShell {
  calls: { cmd: string; args: CommandArgs }[];
  /** Delivers an event to the handlers registered for its name. */
  emit(event: string, payload: unknown): void;
  listenerCount(event: string): number;
  /** While held, listen() registrations stay pending until release() is called. */
  holdListens(): { release(): void };
}

export function installFakeShell(
  answer: (cmd: string, args: CommandArgs) => unknown = () => null,
): FakeShell {
  const calls: FakeShell["calls"] = [];
  const handlers = new Map<string, Set<Handler>>();
  let gate: Promise<void> | null = null;
  let nextId = 1;

  const bridge: ShellBridge = {
    invoke: async (cmd, args) => {
      calls.push({ cmd, args });
      return answer(cmd, args);
    },
    listen: async (event, handler) => {
      if (gate) await gate;
      const set = handlers.get(event) ?? new Set<Handler>();
      handlers.set(event, set);
      const registered: Handler = (e) => handler(e);
      set.add(registered);
      return async () => {
        set.delete(registered);
      };
    },
  };
  window.__shell = bridge;

  return {
    calls,
    emit(event, payload) {
      for (const handler of [...(handlers.get(event) ?? [])]) {
        handler({ event, id: nextId++, payload });
      }
    },
    listenerCount: (event) => handlers.get(event)?.size ?? 0,
    holdListens() {
      let open = () => {};
      gate = new Promise<void>((resolve) => (open = resolve));
      return {
        release() {
          gate = null;
          open();
        },
      };
    },
  };
}

/** Lets every pending promise callback run. */
export function settle(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}
