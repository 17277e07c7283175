import { AnalyticsEvent, trackEvent } from "../../analytics";
import { openDialog } from "../../bridge";

/** The folder the user picks, or null when the dialog was cancelled, gave nothing or failed. */
export async function pickFolder(): Promise<string | null> {
  try {
    const answer = await openDialog({ directory: true, multiple: false });
    return typeof answer === "string" && answer !== "" ? answer : null;
  } catch (error) {
    trackEvent(AnalyticsEvent.SELECT_FOLDER_ERROR, { error: String(error) });
    return null;
  }
}
