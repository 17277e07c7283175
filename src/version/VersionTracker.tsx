import { useEffect, useRef } from "react";
import {
  APP_VERSION,
  AnalyticsEvent,
  trackEvent,
  useProductAnalytics,
  type ProductAnalyticsClient,
} from "../analytics";
import { osName } from "../lib/osName";

export const STORED_VERSION_KEY = "app_version";

function trackVersion(client: ProductAnalyticsClient): void {
  const version = APP_VERSION;
  const stored = localStorage.getItem(STORED_VERSION_KEY);
  if (stored !== version) {
    client.setPersonProperties({ app_version: version, os: osName() });
    if (stored) {
      trackEvent(AnalyticsEvent.APP_UPDATED, { previous_version: stored, new_version: version });
    }
    localStorage.setItem(STORED_VERSION_KEY, version);
  }
  client.register({ app_version: version, os: osName() });
}

/** Remembers the running version and reports a change of it; draws nothing. */
export function VersionTracker() {
  const client = useProductAnalytics();
  const done = useRef(false);

  useEffect(() => {
    if (done.current) return;
    done.current = true;
    trackVersion(client);
  }, [client]);

  return null;
}
