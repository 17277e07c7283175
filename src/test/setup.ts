import { cleanup } from "@testing-library/react";
import { MotionGlobalConfig } from "motion/react";
import { afterEach } from "vitest";

// Animations end at once, so tests see their final styles.
MotionGlobalConfig.skipAnimations = true;

afterEach(() => {
  cleanup();
  delete window.__shell;
});
