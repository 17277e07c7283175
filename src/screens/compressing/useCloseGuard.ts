import { useEffect } from "react";
import { confirmDialog, onCloseRequested, type CloseRequest } from "../../bridge";
import { registerListeners } from "../shared/listeners";

export const QUIT_MESSAGE = "Are you sure you want to quit the app?";

async function askBeforeClosing(request: CloseRequest): Promise<void> {
  const confirmed = await confirmDialog(QUIT_MESSAGE, {
    title: "Compression in progress",
    kind: "error",
  });
  if (!confirmed) request.preventDefault();
}

/** While active, closing the window asks first; declining keeps the window. */
export function useCloseGuard(active: boolean): void {
  useEffect(() => {
    if (!active) return;
    return registerListeners([() => onCloseRequested(askBeforeClosing)]);
  }, [active]);
}
