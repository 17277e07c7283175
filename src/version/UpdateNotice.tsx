import { Download, X } from "lucide-react";
import { AnalyticsEvent, trackEvent } from "../analytics";
import { Button } from "../components/Button";
import { NOTICE_LAYER } from "./layers";

export interface UpdateNoticeProps {
  open: boolean;
  onDownload: () => void;
  onDismiss: () => void;
}

/** A box in the bottom right corner announcing a newer version. */
export function UpdateNotice({ open, onDownload, onDismiss }: UpdateNoticeProps) {
  if (!open) return null;

  const download = () => {
    trackEvent(AnalyticsEvent.UPDATE_APP_CLICKED);
    onDownload();
  };

  return (
    <div
      role="status"
      aria-label="Update Available"
      className="fixed right-4 bottom-4 max-w-sm animate-slide-in"
      style={{ zIndex: NOTICE_LAYER }}
    >
      <div
        className="flex items-start gap-3 rounded-lg border border-gray-200 bg-white p-4 shadow-lg"
      >
        <div className="flex-1">
          <h3 className="mb-1 font-semibold text-gray-900">Update Available</h3>
          <p className="mb-3 text-sm text-gray-600">A new version is available for Pelquin.</p>
          <Button variant="accent" fullWidth icon={<Download size={16} />} onClick={download}>
            Download Now
          </Button>
        </div>
        <button
          type="button"
          aria-label="Dismiss"
          className="text-gray-400 transition-colors hover:text-gray-600"
          onClick={onDismiss}
        >
          <X size={20} />
        </button>
      </div>
    </div>
  );
}
