import type { CompressionSettings } from "../../../bridge";
import { Button } from "../../../components/Button";
import { Card, CardContent, CardHeader, CardTitle } from "../../../components/Card";
import { QUALITY_OPTIONS, SIZE_OPTIONS, SPEED_OPTIONS } from "./compressionOptions";
import { OutputFolderBox } from "./OutputFolderBox";
import { SettingSelect } from "./SettingSelect";
import { SpeedHelp } from "./SpeedHelp";

interface SettingsCardProps {
  settings: CompressionSettings;
  onSettingsChange: (settings: CompressionSettings) => void;
  outputFolder: string;
  onChooseOutputFolder: () => void;
  canCompress: boolean;
  isSettingUp: boolean;
  onCompressAll: () => void;
}

export function SettingsCard({
  settings,
  onSettingsChange,
  outputFolder,
  onChooseOutputFolder,
  canCompress,
  isSettingUp,
  onCompressAll,
}: SettingsCardProps) {
  const change = (part: Partial<CompressionSettings>) => onSettingsChange({ ...settings, ...part });
  return (
    <Card className="flex h-full flex-col border-2 border-accent">
      <CardHeader>
        <CardTitle>Settings</CardTitle>
      </CardHeader>
      <CardContent className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto">
        <SettingSelect
          label="Quality"
          options={QUALITY_OPTIONS}
          value={settings.quality}
          onChange={(quality) => change({ quality })}
        />
        <SettingSelect
          label="Size (width and height)"
          options={SIZE_OPTIONS}
          value={settings.size}
          onChange={(size) => change({ size })}
        />
        <SettingSelect
          label="Speed"
          options={SPEED_OPTIONS}
          value={settings.speed}
          onChange={(speed) => change({ speed })}
          help={<SpeedHelp />}
        />
        <OutputFolderBox folder={outputFolder} onChoose={onChooseOutputFolder} />
        <Button
          variant="accent"
          size="lg"
          fullWidth
          disabled={!canCompress}
          isLoading={isSettingUp}
          onClick={onCompressAll}
        >
          Compress All
        </Button>
      </CardContent>
    </Card>
  );
}
