// Renders one screen inside a memory router, as the app does (strict mode,
// popup provider), and records every location it goes to.

import { act, render } from "@testing-library/react";
import { StrictMode, useEffect, type ReactElement } from "react";
import { MemoryRouter, Route, Routes, useLocation, type Location } from "react-router";
import { vi } from "vitest";
import { trackEvent } from "../../analytics/trackEvent";
import { PopupProvider } from "../../components/PopupProvider";

function LocationProbe({ into }: { into: Location[] }) {
  const location = useLocation();
  useEffect(() => {
    // Strict mode runs the effect twice for one location.
    if (into[into.length - 1]?.key !== location.key) into.push(location);
  }, [location, into]);
  return null;
}

export function renderScreen(path: string, screen: ReactElement, state?: unknown) {
  const locations: Location[] = [];
  const view = render(
    <StrictMode>
      <MemoryRouter initialEntries={[{ pathname: path, state }]}>
        <PopupProvider>
          <Routes>
            <Route path={path} element={screen} />
            <Route path="*" element={<p>another screen</p>} />
          </Routes>
        </PopupProvider>
        <LocationProbe into={locations} />
      </MemoryRouter>
    </StrictMode>,
  );
  const last = () => locations[locations.length - 1];
  return {
    ...view,
    /** The paths visited, the first one included. */
    paths: () => locations.map((location) => location.pathname),
    pathname: () => last()?.pathname,
    state: () => last()?.state as unknown,
  };
}

/** Runs the fake clock forward and lets the promises it releases settle. */
export async function advance(ms = 0): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

/** The analytics events sent so far, as [name] or [name, properties]; needs trackEvent mocked. */
export function sentEvents(): unknown[][] {
  return vi
    .mocked(trackEvent)
    .mock.calls.map(([name, properties]) =>
      properties === undefined ? [name] : [name, properties],
    );
}

export function eventNames(): string[] {
  return vi.mocked(trackEvent).mock.calls.map(([name]) => name);
}

export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(error: unknown): void;
}

export function deferred<T>(): Deferred<T> {
  let resolve: (value: T) => void = () => undefined;
  let reject: (error: unknown) => void = () => undefined;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
