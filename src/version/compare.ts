// Dotted version texts compared part by part as numbers.

function versionParts(version: string): number[] {
  const text = version.startsWith("v") ? version.slice(1) : version;
  return text.split(".").map((part) => {
    const digits = part.trim();
    return /^\d+$/.test(digits) ? Number(digits) : 0;
  });
}

/** -1, 0 or 1 as a is lower than, equal to or higher than b; missing parts count as 0. */
function compareVersions(a: string, b: string): number {
  const left = versionParts(a);
  const right = versionParts(b);
  for (let i = 0; i < Math.max(left.length, right.length); i++) {
    const difference = (left[i] ?? 0) - (right[i] ?? 0);
    if (difference !== 0) return Math.sign(difference);
  }
  return 0;
}

/** True when candidate is a higher version than current. */
export function isNewerVersion(current: string, candidate: string): boolean {
  return compareVersions(candidate, current) > 0;
}

/** True when current is a lower version than minimum. */
export function isOlderVersion(current: string, minimum: string): boolean {
  return compareVersions(current, minimum) < 0;
}
