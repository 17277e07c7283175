import { useEffect } from "react";
import { PopupProvider } from "../components/PopupProvider";
import { UpdateChecker, VersionGate, VersionTracker } from "../version";
import { installInputSuppression } from "./inputSuppression";
import { AppRoutes } from "./routes";
import { WindowFrame } from "./WindowFrame";

export function AppRoot() {
  useEffect(() => installInputSuppression(), []);
  return (
    <WindowFrame>
      <PopupProvider>
        <VersionGate />
        <UpdateChecker />
        <VersionTracker />
        <AppRoutes />
      </PopupProvider>
    </WindowFrame>
  );
}
