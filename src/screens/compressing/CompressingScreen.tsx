import { CircleStop } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { AnalyticsEvent, trackEvent } from "../../analytics";
import { Path, useNavigationState, type NavigationState } from "../../app/navigation";
import {
  startCompression,
  stopCompression,
  subscribeCompressionProgress,
  unsubscribeCompressionProgress,
} from "../../bridge";
import { Button } from "../../components/Button";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { Logo } from "../../components/Logo";
import { ProgressBar } from "../../components/ProgressBar";
import { fadeIn, riseIn } from "../shared/entrance";
import { PathBox } from "../shared/PathBox";
import { START_DELAY_MS, wait } from "../shared/wait";
import { compressionDoneProperties } from "./compressionDone";
import { useCloseGuard } from "./useCloseGuard";

export const STOP_COMPRESSION_MESSAGE =
  "Are you sure you want to stop the compression process? Any files compressed so far will be saved.";

interface Progress {
  countText: string;
  percent: number;
  currentPath: string;
}

const NO_PROGRESS: Progress = { countText: "", percent: 0, currentPath: "" };

/** Runs the stored job once per visit and hands its summary to the results screen. */
export function CompressingScreen() {
  const navigationState = useNavigationState();
  const type = typeof navigationState.type === "string" ? navigationState.type : "";
  const navigate = useNavigate();
  const started = useRef(false);
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState(NO_PROGRESS);
  const [stopDialogOpen, setStopDialogOpen] = useState(false);

  useEffect(() => {
    if (started.current) return;
    started.current = true;

    async function run(): Promise<void> {
      setRunning(true);
      trackEvent(AnalyticsEvent.COMPRESSION_START, { type });
      await wait(START_DELAY_MS);
      try {
        const results = await startCompression();
        trackEvent(AnalyticsEvent.COMPRESSION_DONE, compressionDoneProperties(results, type));
        const state: NavigationState = { results };
        navigate(Path.results, { state });
      } catch (error) {
        trackEvent(AnalyticsEvent.COMPRESSION_ERROR, { error: String(error), type });
        navigate(Path.dashboard);
      } finally {
        setRunning(false);
      }
    }
    void run();
  }, [type, navigate]);

  useCloseGuard(running);

  useEffect(() => {
    if (!running) return;
    subscribeCompressionProgress((fileName, current, total, percent) =>
      setProgress({ countText: `${current}/${total}`, percent, currentPath: fileName }),
    ).catch(() => undefined);
    return unsubscribeCompressionProgress;
  }, [running]);

  function stop(): void {
    trackEvent(AnalyticsEvent.COMPRESSION_STOPPED, { type });
    stopCompression().catch(() => undefined);
  }

  return (
    <div className="flex h-full flex-col items-center justify-center-safe p-4">
      <Logo />
      <h1 {...riseIn(0.2, "mb-2 text-2xl font-bold")}>
        Compressing ({progress.countText})
      </h1>
      <p {...fadeIn(0.3, "mb-6 text-gray-600")}>
        {Math.round(progress.percent)}% Complete
      </p>
      <div {...riseIn(0.3, "flex w-full max-w-lg flex-col items-center gap-6")}>
        <ProgressBar value={progress.percent} max={100} size="lg" color="accent" />
        <PathBox caption="Currently processing:" path={progress.currentPath} />
        <Button
          variant="outline"
          size="md"
          icon={<CircleStop size={24} />}
          onClick={() => setStopDialogOpen(true)}
        >
          Stop Compression
        </Button>
      </div>
      <ConfirmDialog
        open={stopDialogOpen}
        title="Stop Compression"
        message={STOP_COMPRESSION_MESSAGE}
        positiveLabel="Stop Compression"
        negativeLabel="Cancel"
        onPositive={stop}
        onNegative={() => undefined}
        onClose={() => setStopDialogOpen(false)}
      />
    </div>
  );
}
