import { useEffect, useRef, useState } from "react";
import { AnalyticsEvent, trackEvent } from "../../../analytics";
import { onDragEnter, onDragLeave, onDrop, type DragDropPayload } from "../../../bridge";
import { registerListeners } from "../../shared/listeners";

function droppedPaths(payload: DragDropPayload): string[] {
  if (!Array.isArray(payload.paths)) return [];
  return payload.paths.filter((path): path is string => typeof path === "string");
}

/**
 * Follows files dragged over and dropped anywhere on the window while the
 * caller is mounted; a drop hands its paths to the latest onFiles.
 */
export function useWindowFileDrop(onFiles: (paths: string[]) => void): boolean {
  const [dragActive, setDragActive] = useState(false);
  const latestOnFiles = useRef(onFiles);
  useEffect(() => {
    latestOnFiles.current = onFiles;
  });

  useEffect(() => {
    const drop = (payload: DragDropPayload) => {
      if (!("paths" in payload)) return;
      setDragActive(false);
      const paths = droppedPaths(payload);
      trackEvent(AnalyticsEvent.FILES_SELECTED, { type: "drag" });
      if (paths.length > 0) latestOnFiles.current(paths);
    };
    return registerListeners(
      [
        () => onDragEnter(() => setDragActive(true)),
        () => onDragLeave(() => setDragActive(false)),
        () => onDrop(drop),
      ],
      (error) => trackEvent(AnalyticsEvent.FILES_SELECTED_ERROR, { error: String(error) }),
    );
  }, []);

  return dragActive;
}
