import { Info } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { AnalyticsEvent, trackEvent } from "../../../analytics";
import { Path, type NavigationState } from "../../../app/navigation";
import { openDialog, setupFilesCompression, type CompressionSettings } from "../../../bridge";
import { Card, CardContent, CardHeader, CardTitle } from "../../../components/Card";
import { usePopup } from "../../../components/PopupProvider";
import { classNames } from "../../../lib/classNames";
import { wait } from "../../shared/wait";
import { DEFAULT_SETTINGS } from "./compressionOptions";
import { FileDropZone } from "./FileDropZone";
import { FileList } from "./FileList";
import { prepareDefaultOutputFolder } from "./outputFolder";
import { newMediaPath, readSelectedFiles, type SelectedFile } from "./selectedFiles";
import { SettingsCard } from "./SettingsCard";
import { SupportedFormatsDialog } from "./SupportedFormatsDialog";
import { useWindowFileDrop } from "./useWindowFileDrop";

export const SETUP_ERROR_MESSAGE =
  "Something went wrong. Please try again later or contact support.";

/** The dashboard panel for compressing picked or dropped files. */
export function FilesPanel() {
  const navigate = useNavigate();
  const { showPopup } = usePopup();
  const [files, setFiles] = useState<SelectedFile[]>([]);
  const [settings, setSettings] = useState<CompressionSettings>(DEFAULT_SETTINGS);
  const [outputFolder, setOutputFolder] = useState("");
  const [formatsOpen, setFormatsOpen] = useState(false);
  const [isSettingUp, setIsSettingUp] = useState(false);

  useEffect(() => {
    void prepareDefaultOutputFolder().then((folder) => {
      // A folder the user chose meanwhile is kept.
      if (folder !== null) setOutputFolder((current) => (current === "" ? folder : current));
    });
  }, []);

  // The list as last rendered, for batches that begin after an await.
  const listed = useRef(files);
  useEffect(() => {
    listed.current = files;
  });

  /** Appends the new media files of a batch, de-duplicated against the list as it stands now. */
  async function addFiles(paths: string[]): Promise<void> {
    const added = await readSelectedFiles(paths, newMediaPath(listed.current));
    if (added.length > 0) setFiles((current) => [...current, ...added]);
  }

  const dragActive = useWindowFileDrop((paths) => void addFiles(paths));

  async function pickFiles(): Promise<void> {
    try {
      const answer = await openDialog({ directory: false, multiple: true });
      if (answer === null) return;
      trackEvent(AnalyticsEvent.FILES_SELECTED, { type: "manual" });
      await addFiles(Array.isArray(answer) ? answer : [answer]);
    } catch (error) {
      trackEvent(AnalyticsEvent.FILES_SELECTED_ERROR, { error: String(error) });
    }
  }

  // Stable, so that the list redraws only when its files or the highlight change.
  const removeFile = useCallback((path: string): void => {
    setFiles((current) => current.filter((file) => file.path !== path));
  }, []);
  const latestPickFiles = useRef(pickFiles);
  useEffect(() => {
    latestPickFiles.current = pickFiles;
  });
  const pick = useCallback(() => void latestPickFiles.current(), []);

  async function chooseOutputFolder(): Promise<void> {
    try {
      const answer = await openDialog({
        directory: true,
        multiple: false,
        ...(outputFolder !== "" && { defaultPath: outputFolder }),
      });
      if (typeof answer === "string") setOutputFolder(answer);
    } catch {
      // The folder stays as it was.
    }
  }

  async function compressAll(): Promise<void> {
    setIsSettingUp(true);
    const paths = files.map((file) => file.path);
    trackEvent(AnalyticsEvent.START_COMPRESSION_CLICKED, {
      type: "files",
      settings: {
        selected_quality: settings.quality,
        selected_size: settings.size,
        selected_speed: settings.speed,
      },
    });
    try {
      // The call of a long list is a long text to write and send: in a turn of its own, after
      // the click's, so that neither holds the page for both.
      await wait(0);
      await setupFilesCompression(outputFolder, paths, settings);
      const state: NavigationState = { type: "files" };
      navigate(Path.compressing, { state });
    } catch (error) {
      trackEvent(AnalyticsEvent.START_COMPRESSION_ERROR, { type: "files", error: String(error) });
      showPopup({ title: "Sorry!", message: SETUP_ERROR_MESSAGE });
    } finally {
      setIsSettingUp(false);
    }
  }

  const hasFiles = files.length > 0;
  // Too narrow for two columns, the settings go below the list and the panel scrolls.
  return (
    <div className="h-full p-4 narrow:overflow-y-auto">
      <div className={classNames("flex h-full gap-4", hasFiles && "narrow:h-auto narrow:flex-col")}>
        <div
          className={classNames(
            "h-full w-[65%] min-w-0",
            hasFiles && "pb-16 narrow:h-[26rem] narrow:w-full narrow:pb-0",
          )}
        >
          <Card className="flex h-full flex-col border-2 border-accent">
            <CardHeader className="flex items-center justify-between">
              <div className="flex items-center gap-2">
                <CardTitle>Select files to compress</CardTitle>
                <button
                  type="button"
                  title="Supported formats"
                  onClick={() => setFormatsOpen(true)}
                  className="rounded-full p-1 hover:bg-gray-100"
                >
                  <Info size={16} className="text-gray-500" />
                </button>
              </div>
              <span className="text-sm text-gray-500">{files.length}</span>
            </CardHeader>
            <CardContent className="flex min-h-0 flex-1 flex-col p-0!">
              {hasFiles ? (
                <FileList
                  files={files}
                  dragActive={dragActive}
                  onPick={pick}
                  onRemove={removeFile}
                />
              ) : (
                <FileDropZone dragActive={dragActive} onPick={pick} />
              )}
            </CardContent>
          </Card>
        </div>
        {hasFiles && (
          <div className="h-full w-[35%] min-w-0 pb-16 narrow:h-auto narrow:w-full narrow:pb-0">
            <SettingsCard
              settings={settings}
              onSettingsChange={setSettings}
              outputFolder={outputFolder}
              onChooseOutputFolder={() => void chooseOutputFolder()}
              canCompress={hasFiles}
              isSettingUp={isSettingUp}
              onCompressAll={() => void compressAll()}
            />
          </div>
        )}
      </div>
      {formatsOpen && <SupportedFormatsDialog onClose={() => setFormatsOpen(false)} />}
    </div>
  );
}
