import type { CSSProperties } from "react";
import { classNames } from "../../lib/classNames";

/** What an element takes to make its entrance: its own classes with the animation's, and a delay. */
export interface Entrance {
  className: string;
  style?: CSSProperties;
}

function entrance(animation: string, delay: number, className?: string): Entrance {
  return {
    className: classNames(className, animation),
    style: delay > 0 ? { animationDelay: `${delay}s` } : undefined,
  };
}

/** Fades in while rising 20 px into place, in 0.5 s after the delay (seconds). */
export function riseIn(delay: number, className?: string): Entrance {
  return entrance("animate-rise-in", delay, className);
}

/** Fades in, in 0.5 s after the delay (seconds). */
export function fadeIn(delay: number, className?: string): Entrance {
  return entrance("animate-fade-in", delay, className);
}

/** Fades in while growing from half size, in 0.5 s. */
export function growIn(className?: string): Entrance {
  return entrance("animate-grow-in", 0, className);
}
