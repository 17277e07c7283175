/** Resolves once the page has painted the picture of the frame after this call. */
export function afterFirstPaint(): Promise<void> {
  return new Promise((resolve) => {
    // The second frame starts after the first one's picture is painted.
    requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0)));
  });
}
