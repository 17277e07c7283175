import { BadgeCheck, CircleCheck, FolderCheck } from "lucide-react";
import { useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { Path, useNavigationState } from "../../app/navigation";
import { revealItemInDir, type CompressionSummary } from "../../bridge";
import { Button } from "../../components/Button";
import { Card, CardContent } from "../../components/Card";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { formatBytes, formatDuration } from "../../lib/format";
import { growIn, riseIn } from "../shared/entrance";
import { FailedFiles } from "./FailedFiles";

export const ALREADY_COMPRESSED_MESSAGE =
  "Sorry! All the files were already compressed. Pelquin can't compress any further without compromising the quality.";

export function ResultsScreen() {
  const { results } = useNavigationState();
  const navigate = useNavigate();
  const missing = results === undefined || results === null;

  // Entered only from the compression screen, which always passes a summary.
  useEffect(() => {
    if (missing) navigate(Path.dashboard);
  }, [missing, navigate]);

  if (missing) return null;
  return <Results results={results} />;
}

/** Nothing was compressed or failed, files were copied, and the user did not stop the run. */
function onlyCopied(results: CompressionSummary): boolean {
  return (
    results.stopped_manually !== true &&
    results.failed_files.length === 0 &&
    !(results.compressed_images > 0) &&
    !(results.compressed_videos > 0) &&
    results.copied_files > 0
  );
}

interface ValueProps {
  label: string;
  children: string;
  className?: string;
}

function Value({ label, children, className }: ValueProps) {
  return (
    <div>
      <p className="text-sm text-gray-500">{label}</p>
      <p className={className ?? "font-medium"}>{children}</p>
    </div>
  );
}

function Results({ results }: { results: CompressionSummary }) {
  const navigate = useNavigate();
  const [popupOpen, setPopupOpen] = useState(false);

  useEffect(() => {
    if (onlyCopied(results)) setPopupOpen(true);
  }, [results]);

  const copied =
    results.copied_files > 0
      ? `${results.copied_files} (${formatBytes(results.copied_files_size)})`
      : `${results.copied_files} `;

  return (
    // On a short screen the badge goes, the values close up and the screen grows and scrolls, so
    // that the failed files stay in sight.
    <div className="flex h-full flex-col items-center justify-center-safe p-4 short:h-auto short:min-h-full">
      <div {...growIn("mb-4 text-accent short:hidden")}>
        <BadgeCheck size={80} aria-hidden="true" />
      </div>
      <h1 {...riseIn(0.2, "mb-6 text-2xl font-bold short:mb-3")}>
        Compression Complete!
      </h1>
      {/* Unless the screen is short, the column gives way only to the failed list, which scrolls. */}
      <div {...riseIn(0.4, "flex min-h-0 w-full max-w-lg flex-col")}>
        <Card className="flex min-h-0 flex-col">
          <CardContent className="flex min-h-0 flex-col">
            <div className="grid grid-cols-2 gap-4 short:grid-cols-3 short:gap-2">
              <Value label="Original Size">{formatBytes(results.original_size)}</Value>
              <Value label="Compressed Size" className="font-medium text-accent">
                {formatBytes(results.compressed_size)}
              </Value>
              <Value label="Images Compressed">{String(results.compressed_images)}</Value>
              <Value label="Videos Compressed">{String(results.compressed_videos)}</Value>
              <Value label="Files Copied">{copied}</Value>
              <Value label="Time Taken">{formatDuration(results.time_taken)}</Value>
            </div>
            <div className="mt-4 flex justify-between border-t pt-4">
              <span>Space Saved</span>
              <span className="font-bold text-success">
                {formatBytes(results.original_size - results.compressed_size)}
              </span>
            </div>
            {results.failed_files.length > 0 && <FailedFiles paths={results.failed_files} />}
          </CardContent>
        </Card>
        <div className="mt-6 flex gap-4 short:mt-3">
          <Button
            variant="outline"
            size="md"
            className="flex-1"
            icon={<FolderCheck size={18} />}
            onClick={() => void revealItemInDir(results.compressed_folder).catch(() => undefined)}
          >
            Open Folder
          </Button>
          <Button
            variant="primary"
            size="md"
            className="flex-1"
            icon={<CircleCheck size={16} />}
            onClick={() => navigate(Path.dashboard)}
          >
            Done
          </Button>
        </div>
      </div>
      <ConfirmDialog
        open={popupOpen}
        title="Already Compressed"
        message={ALREADY_COMPRESSED_MESSAGE}
        positiveLabel="Got it"
        onClose={() => setPopupOpen(false)}
      />
    </div>
  );
}
