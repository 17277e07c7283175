import { Folder } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { AnalyticsEvent, trackEvent } from "../../analytics";
import { getFolderSize } from "../../bridge";
import { Button } from "../../components/Button";
import { usePopup } from "../../components/PopupProvider";
import { TextInput } from "../../components/TextInput";
import { classNames } from "../../lib/classNames";
import { formatBytes } from "../../lib/format";
import { visibleText } from "../../lib/visibleText";
import { pickFolder } from "./pickFolder";

export const FOLDER_SIZE_ERROR_MESSAGE =
  "Default device folders like User or Library cannot be selected. Try again with another folder.";

interface FolderPickerProps {
  onSelect: (path: string, size: number) => void;
  className?: string;
}

/** Picks one folder and measures it; only a folder that can be measured is handed on. */
export function FolderPicker({ onSelect, className }: FolderPickerProps) {
  const [busy, setBusy] = useState(false);
  const [path, setPath] = useState("");
  const { showPopup } = usePopup();
  // A measurement that ends after the panel is gone leads nowhere.
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  async function measure(folder: string): Promise<void> {
    setPath(folder);
    const startedAt = Date.now();
    trackEvent(AnalyticsEvent.GET_FOLDER_SIZE_START, { path: folder });
    try {
      const size = await getFolderSize(folder);
      trackEvent(AnalyticsEvent.GET_FOLDER_SIZE_DONE, {
        path: folder,
        size,
        formattedSize: formatBytes(size),
        time: (Date.now() - startedAt) / 1000,
      });
      if (mounted.current) onSelect(folder, size);
    } catch (error) {
      trackEvent(AnalyticsEvent.GET_FOLDER_SIZE_ERROR, { path: folder, error: String(error) });
      if (mounted.current) {
        showPopup({
          title: "Error Occurred",
          message: FOLDER_SIZE_ERROR_MESSAGE,
          positiveLabel: "Sure",
        });
      }
    }
  }

  async function selectFolder(): Promise<void> {
    trackEvent(AnalyticsEvent.SELECT_FOLDER_START);
    const folder = await pickFolder();
    trackEvent(AnalyticsEvent.SELECT_FOLDER_DONE, { path: folder ?? "error" });
    setBusy(true);
    if (folder !== null) await measure(folder);
    setBusy(false);
  }

  return (
    <div className={classNames("flex gap-2", className)}>
      <div className="min-w-0 flex-1">
        <TextInput
          placeholder="Select a folder..."
          value={visibleText(path)}
          readOnly
          fullWidth
          className="bg-white"
        />
      </div>
      <Button
        variant="secondary"
        size="md"
        icon={<Folder size={18} />}
        className="whitespace-nowrap"
        isLoading={busy}
        onClick={() => void selectFolder()}
      >
        {busy ? "Checking size..." : "Select Folder"}
      </Button>
    </div>
  );
}
