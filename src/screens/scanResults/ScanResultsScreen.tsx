import { ArrowLeft, Hammer, Image, Video, type LucideIcon } from "lucide-react";
import { useEffect } from "react";
import { useNavigate } from "react-router";
import { AnalyticsEvent, trackEvent } from "../../analytics";
import { Path, useNavigationState, type NavigationState } from "../../app/navigation";
import type { ScanSummary } from "../../bridge";
import { Button } from "../../components/Button";
import { Card, CardContent } from "../../components/Card";
import { Logo } from "../../components/Logo";
import { formatBytes } from "../../lib/format";
import { riseIn } from "../shared/entrance";

export function ScanResultsScreen() {
  const { stats } = useNavigationState();
  const navigate = useNavigate();
  const missing = stats === undefined || stats === null;

  useEffect(() => {
    if (missing) navigate(Path.dashboard);
  }, [missing, navigate]);

  if (missing) return null;
  return <ScanResults stats={stats} />;
}

function CountCard({ Icon, label, value }: { Icon: LucideIcon; label: string; value: string }) {
  return (
    <Card>
      <CardContent className="flex flex-col items-center gap-2 text-center">
        <Icon size={28} className="text-blue-600" aria-hidden="true" />
        <p className="text-gray-600">{label}</p>
        <p className="text-xl font-bold text-blue-600">{value}</p>
      </CardContent>
    </Card>
  );
}

function ScanResults({ stats }: { stats: ScanSummary }) {
  const navigate = useNavigate();
  const toDashboard = () => navigate(Path.dashboard);
  const hasWork = stats.image_count > 0 || stats.video_count > 0;
  const copies = stats.compressed_image_count + stats.compressed_video_count;

  function startCompression(): void {
    trackEvent(AnalyticsEvent.START_COMPRESSION_CLICKED, { type: "folders" });
    const state: NavigationState = { type: "folders" };
    navigate(Path.compressing, { state });
  }

  return (
    <div className="flex h-full flex-col p-4">
      <div>
        <Button variant="ghost" size="md" icon={<ArrowLeft size={16} />} onClick={toDashboard}>
          Back
        </Button>
      </div>
      <div className="flex flex-1 flex-col items-center justify-center-safe">
        <Logo />
        <h1 {...riseIn(0.2, "mb-6 text-2xl font-bold")}>
          Scan Results
        </h1>
        <div {...riseIn(0.3, "flex w-full max-w-lg flex-col items-center gap-6")}>
          <div className="grid w-full grid-cols-2 gap-4">
            <CountCard
              Icon={Image}
              label="Images"
              value={`${stats.image_count} (${formatBytes(stats.total_image_size)})`}
            />
            <CountCard
              Icon={Video}
              label="Videos"
              value={`${stats.video_count} (${formatBytes(stats.total_video_size)})`}
            />
          </div>
          {copies > 0 && (
            <p className="text-center text-sm text-gray-400">
              Found {copies} images and videos that are already compressed and will be copied
            </p>
          )}
          {hasWork ? (
            <Button
              variant="accent"
              size="lg"
              icon={<Hammer size={20} />}
              onClick={startCompression}
            >
              Start Compression
            </Button>
          ) : (
            <div className="flex flex-col items-center gap-2">
              <Button
                variant="primary"
                size="md"
                icon={<ArrowLeft size={18} />}
                onClick={toDashboard}
              >
                Go Back
              </Button>
              <p className="text-sm text-gray-600">No image or video to compress</p>
            </div>
          )}
        </div>
      </div>
    </div>
  );
}
