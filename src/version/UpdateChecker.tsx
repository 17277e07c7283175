import { useEffect, useState } from "react";
import { APP_VERSION } from "../analytics";
import { isNewerVersion } from "./compare";
import { UpdateNotice } from "./UpdateNotice";
import { readVersionDocument, versionField } from "./versionDocument";
import { openWebsite } from "./website";

export const UPDATE_CHECK_DELAY_MS = 2000;

async function isUpdateAvailable(): Promise<boolean> {
  const latest = versionField(await readVersionDocument(), "latest_version");
  return latest !== null && isNewerVersion(APP_VERSION, latest);
}

/** Shortly after start, announces a newer version until the user dismisses it. */
export function UpdateChecker() {
  const [checking, setChecking] = useState(true);
  const [updateAvailable, setUpdateAvailable] = useState(false);

  useEffect(() => {
    const timer = setTimeout(() => {
      isUpdateAvailable()
        .then(setUpdateAvailable)
        .catch(() => undefined)
        .finally(() => setChecking(false));
    }, UPDATE_CHECK_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);

  if (checking) return null;
  return (
    <UpdateNotice
      open={updateAvailable}
      onDownload={openWebsite}
      onDismiss={() => setUpdateAvailable(false)}
    />
  );
}
