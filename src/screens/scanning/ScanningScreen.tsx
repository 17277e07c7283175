import { CircleStop } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { AnalyticsEvent, trackEvent } from "../../analytics";
import { Path, useNavigationState, type NavigationState } from "../../app/navigation";
import {
  scanFolder,
  stopFolderScan,
  subscribeFolderScanProgress,
  unsubscribeFolderScanProgress,
} from "../../bridge";
import { Button } from "../../components/Button";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { Logo } from "../../components/Logo";
import { riseIn } from "../shared/entrance";
import { PathBox } from "../shared/PathBox";
import { START_DELAY_MS, wait } from "../shared/wait";

export function ScanningScreen() {
  const { folderPath } = useNavigationState();
  const navigate = useNavigate();
  const missingPath = typeof folderPath !== "string";

  useEffect(() => {
    if (missingPath) navigate(Path.dashboard);
  }, [missingPath, navigate]);

  if (missingPath) return null;
  return <FolderScan folderPath={folderPath} />;
}

/** Scans the folder once per visit and hands the summary to the scan results. */
function FolderScan({ folderPath }: { folderPath: string }) {
  const navigate = useNavigate();
  const started = useRef(false);
  const stopped = useRef(false);
  const [scanning, setScanning] = useState(false);
  const [shownPath, setShownPath] = useState(folderPath);
  const [stopDialogOpen, setStopDialogOpen] = useState(false);

  useEffect(() => {
    if (started.current) return;
    started.current = true;

    async function scan(): Promise<void> {
      trackEvent(AnalyticsEvent.SCAN_START);
      setScanning(true);
      await wait(START_DELAY_MS);
      const startedAt = Date.now();
      try {
        const stats = await scanFolder(folderPath);
        if (stopped.current) return;
        trackEvent(AnalyticsEvent.SCAN_DONE, {
          time: (Date.now() - startedAt) / 1000,
          image_count: stats.image_count,
          video_count: stats.video_count,
          total_image_size: stats.total_image_size,
          total_video_size: stats.total_video_size,
          compressed_image_count: stats.compressed_image_count,
          compressed_video_count: stats.compressed_video_count,
        });
        const state: NavigationState = { stats };
        navigate(Path.scanResults, { state });
      } catch (error) {
        if (stopped.current) return;
        trackEvent(AnalyticsEvent.SCAN_ERROR, { path: folderPath, error: String(error) });
        navigate(Path.dashboard);
      } finally {
        setScanning(false);
      }
    }
    void scan();
  }, [folderPath, navigate]);

  useEffect(() => {
    if (!scanning) return;
    subscribeFolderScanProgress(setShownPath).catch(() => undefined);
    return unsubscribeFolderScanProgress;
  }, [scanning]);

  function stopScan(): void {
    stopped.current = true;
    trackEvent(AnalyticsEvent.SCAN_STOPPED);
    stopFolderScan().catch(() => undefined);
    navigate(Path.dashboard);
  }

  return (
    <div className="flex h-full flex-col items-center justify-center-safe p-4">
      <Logo />
      <h1 {...riseIn(0.2, "mb-6 text-2xl font-bold")}>
        Scanning folder...
      </h1>
      <div {...riseIn(0.3, "flex w-full max-w-lg flex-col items-center gap-6")}>
        <PathBox path={shownPath} />
        <Button
          variant="outline"
          size="md"
          className="rounded-full!"
          icon={<CircleStop size={24} />}
          onClick={() => setStopDialogOpen(true)}
        >
          Stop Scan
        </Button>
      </div>
      <ConfirmDialog
        open={stopDialogOpen}
        title="Stop Scanning"
        message="Are you sure you want to stop the scanning process?"
        positiveLabel="Stop Scanning"
        negativeLabel="Cancel"
        onPositive={stopScan}
        onNegative={() => undefined}
        onClose={() => setStopDialogOpen(false)}
      />
    </div>
  );
}
