import { use, type ComponentType } from "react";

/** A screen whose code is a chunk of its own, loaded apart from the page's first script. */
export interface ScreenChunk {
  /** Renders the screen; until its chunk is in, it suspends. */
  Screen: ComponentType;
  /** Starts loading the chunk; every call shares the first one's load. */
  load(): Promise<ComponentType>;
}

export function screenChunk(importScreen: () => Promise<ComponentType>): ScreenChunk {
  let loaded: ComponentType | null = null;
  let loading: Promise<ComponentType> | null = null;
  const load = () =>
    (loading ??= importScreen().then((screen) => {
      loaded = screen;
      return screen;
    }));
  // A loaded chunk renders at once, so that going to its screen never shows a gap.
  function Screen() {
    const Loaded = loaded ?? use(load());
    return <Loaded />;
  }
  return { Screen, load };
}
