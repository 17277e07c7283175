import { CircleAlert, Download } from "lucide-react";
import { AnalyticsEvent, trackEvent } from "../analytics";
import { Button } from "../components/Button";
import { BLOCK_LAYER } from "./layers";

export interface VersionBlockDialogProps {
  open: boolean;
  onDownload: () => void;
}

const TITLE_ID = "version-block-title";

/** Covers the whole window; it has no way to be closed. */
export function VersionBlockDialog({ open, onDownload }: VersionBlockDialogProps) {
  if (!open) return null;

  const download = () => {
    trackEvent(AnalyticsEvent.UPDATE_APP_CLICKED, { source: "version_block" });
    onDownload();
  };

  return (
    <div
      className="fixed inset-0 flex items-center justify-center bg-black/80"
      style={{ zIndex: BLOCK_LAYER }}
    >
      <div
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={TITLE_ID}
        className="w-full max-w-md animate-pop-in rounded-lg border border-gray-200 bg-white p-6 shadow-2xl"
      >
        <div className="mb-4 flex items-center gap-3">
          <CircleAlert size={32} className="text-error" />
          <h2 id={TITLE_ID} className="text-xl font-bold text-gray-900">
            Version No Longer Supported
          </h2>
        </div>
        <p className="mb-6 text-gray-600">
          This version of Pelquin is no longer supported and you should download the latest
          version.
        </p>
        <Button
          variant="accent"
          size="lg"
          fullWidth
          autoFocus
          icon={<Download size={20} />}
          onClick={download}
        >
          Download Now
        </Button>
      </div>
    </div>
  );
}
