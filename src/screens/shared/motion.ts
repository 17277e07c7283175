import type { MotionProps } from "motion/react";

// An update callback keeps every value of these animations on the page's own frame loop: an
// opacity run by the browser (Element.animate) stays on the document's timeline, and WebKit keeps
// such an animation, with its keyframes and styles, as long as the page lives, one more for each
// screen shown.
const onUpdate = () => undefined;

/** Fades in while rising 20 px into place, in 0.5 s after the delay (seconds). */
export function riseIn(delay: number): MotionProps {
  return {
    initial: { opacity: 0, y: 20 },
    animate: { opacity: 1, y: 0 },
    transition: { delay, duration: 0.5 },
    onUpdate,
  };
}

/** Fades in, in 0.5 s after the delay (seconds). */
export function fadeIn(delay: number): MotionProps {
  return {
    initial: { opacity: 0 },
    animate: { opacity: 1 },
    transition: { delay, duration: 0.5 },
    onUpdate,
  };
}

/** Fades in while growing from half size, in 0.5 s. */
export const growIn: MotionProps = {
  initial: { opacity: 0, scale: 0.5 },
  animate: { opacity: 1, scale: 1 },
  transition: { duration: 0.5 },
  onUpdate,
};
