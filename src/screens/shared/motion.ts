import type { MotionProps } from "motion/react";

/** Fades in while rising 20 px into place, in 0.5 s after the delay (seconds). */
export function riseIn(delay: number): MotionProps {
  return {
    initial: { opacity: 0, y: 20 },
    animate: { opacity: 1, y: 0 },
    transition: { delay, duration: 0.5 },
  };
}

/** Fades in, in 0.5 s after the delay (seconds). */
export function fadeIn(delay: number): MotionProps {
  return {
    initial: { opacity: 0 },
    animate: { opacity: 1 },
    transition: { delay, duration: 0.5 },
  };
}

/** Fades in while growing from half size, in 0.5 s. */
export const growIn: MotionProps = {
  initial: { opacity: 0, scale: 0.5 },
  animate: { opacity: 1, scale: 1 },
  transition: { duration: 0.5 },
};
