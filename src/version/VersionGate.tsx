import { useEffect, useRef, useState } from "react";
import { APP_VERSION, AnalyticsEvent, trackEvent } from "../analytics";
import { isOlderVersion } from "./compare";
import { readVersionDocument, versionField } from "./versionDocument";
import { VersionBlockDialog } from "./VersionBlockDialog";
import { openWebsite } from "./website";

/** True when the document retires the running version; the event is sent then. */
async function isVersionBlocked(): Promise<boolean> {
  const minimum = versionField(await readVersionDocument(), "min_supported_version");
  if (minimum === null || !isOlderVersion(APP_VERSION, minimum)) return false;
  trackEvent(AnalyticsEvent.VERSION_BLOCKED, {
    currentVersion: APP_VERSION,
    minBlockedVersion: minimum,
  });
  return true;
}

/** Covers the window for the rest of the run when the running version is no longer supported. */
export function VersionGate() {
  const [checking, setChecking] = useState(true);
  const [blocked, setBlocked] = useState(false);
  const started = useRef(false);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    isVersionBlocked()
      .then(setBlocked)
      .catch(() => undefined)
      .finally(() => setChecking(false));
  }, []);

  if (checking) return null;
  return <VersionBlockDialog open={blocked} onDownload={openWebsite} />;
}
