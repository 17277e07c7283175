import { cleanup } from "@testing-library/react";
import { MotionGlobalConfig } from "motion/react";
import { afterEach } from "vitest";

// Animations end at once, so tests see their final styles.
MotionGlobalConfig.skipAnimations = true;

// jsdom lays nothing out, so there is nothing to observe; the page's lists still subscribe.
class InertResizeObserver {
  observe(): void {}
  unobserve(): void {}
  disconnect(): void {}
}
globalThis.ResizeObserver ??= InertResizeObserver;

afterEach(() => {
  cleanup();
  delete window.__shell;
});
