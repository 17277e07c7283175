/** The pause between a screen's first showing and the long-running work it starts. */
export const START_DELAY_MS = 500;

export function wait(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}
