import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

/**
 * A run's global setup: one scratch folder that TMPDIR names for the run, so that the user
 * folders, media and helper programs its tests make go with it when the run ends, passed or not.
 */
export default function scratchFolder(): () => void {
  const scratch = mkdtempSync(join(tmpdir(), "pelquin-run-"));
  process.env.TMPDIR = scratch;
  return () => {
    try {
      rmSync(scratch, { recursive: true, force: true });
    } catch (error) {
      console.error(`could not remove the run's scratch folder ${scratch}: ${String(error)}`);
    }
  };
}
