import type { Unlisten } from "../../bridge";

function releaseQuietly(release: Unlisten): void {
  release().catch(() => undefined);
}

/**
 * Registers shell listeners one after the other. The returned function
 * releases every listener registered so far, and any whose registration
 * completes later is released as soon as it arrives. A failed registration
 * ends the sequence; the listeners before it stay until the release.
 */
export function registerListeners(
  registrations: readonly (() => Promise<Unlisten>)[],
  onError: (error: unknown) => void = () => undefined,
): () => void {
  let active = true;
  const releases: Unlisten[] = [];

  async function registerAll(): Promise<void> {
    for (const register of registrations) {
      let release: Unlisten;
      try {
        release = await register();
      } catch (error) {
        onError(error);
        return;
      }
      if (!active) {
        releaseQuietly(release);
        return;
      }
      releases.push(release);
    }
  }

  void registerAll();
  return () => {
    active = false;
    for (const release of releases.splice(0)) releaseQuietly(release);
  };
}
