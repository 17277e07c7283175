import { cleanup } from "@testing-library/react";
import * as React from "react";
import { afterEach, vi } from "vitest";

// jsdom lays nothing out, so there is nothing to observe; the page's lists still subscribe.
class InertResizeObserver {
  observe(): void {}
  unobserve(): void {}
  disconnect(): void {}
}
globalThis.ResizeObserver ??= InertResizeObserver;

// React's own record of the act() scope it is in: its queue is set while a scope is open, and
// the renders of a nested scope are kept until the outermost one ends.
type ActInternals = { actQueue: unknown[] | null };
const reactInternals = (React as unknown as Record<string, ActInternals>)
  .__CLIENT_INTERNALS_DO_NOT_USE_OR_WARN_USERS_THEY_CANNOT_UPGRADE!;
const realSetTimeout = globalThis.setTimeout;

/**
 * Waits until no act() scope is open. A test that ran out of time inside one (awaiting a module,
 * a first render) goes on after it has been failed; until its scope ends, every later render
 * would be nested in it and never reach the page.
 */
async function actScopesClosed(): Promise<void> {
  while (reactInternals.actQueue !== null) {
    await new Promise((resolve) => realSetTimeout(resolve, 10));
  }
}

// Each test starts as the first one did: no open act() scope, no mounted tree, the real clock,
// no recorded calls and no shell.
afterEach(async () => {
  await actScopesClosed();
  cleanup();
  vi.useRealTimers();
  vi.clearAllMocks();
  delete window.__shell;
}, 120_000);
