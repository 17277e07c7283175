import { CirclePlus, X } from "lucide-react";
import { memo } from "react";
import { Button } from "../../../components/Button";
import { VirtualList } from "../../../components/VirtualList";
import { classNames } from "../../../lib/classNames";
import { formatBytes } from "../../../lib/format";
import { visibleText } from "../../../lib/visibleText";
import { PathText } from "../../shared/PathText";
import { dropTargetClasses } from "./dropTarget";
import { MediaBadge } from "./MediaBadge";
import type { SelectedFile } from "./selectedFiles";

/** A row's pitch: the badge (16 px and 0.375rem around), 0.5rem above and below, the divider. */
const ROW_HEIGHT_PX = 45;
const ROW_CLASSES = "flex items-center gap-3 px-3 py-2";

interface FileListProps {
  files: readonly SelectedFile[];
  dragActive: boolean;
  onPick: () => void;
  onRemove: (path: string) => void;
}

/**
 * A row is its entry: an entry keeps its number while the list around it changes, and a path
 * that a batch brought twice is two rows. Numbered only when drawn, so a long list costs nothing.
 */
const rowNumbers = new WeakMap<SelectedFile, number>();
let lastRowNumber = 0;
function rowKey(file: SelectedFile): number {
  let number = rowNumbers.get(file);
  if (number === undefined) {
    number = ++lastRowNumber;
    rowNumbers.set(file, number);
  }
  return number;
}

/** One entry: its badge, its name cut to the room, its size and its remove button. */
function FileRow({ file, onRemove }: { file: SelectedFile; onRemove: (path: string) => void }) {
  return (
    <>
      <MediaBadge type={file.type} size={16} className="p-1.5" />
      <span className="min-w-0 flex-1 truncate text-sm" title={visibleText(file.name)}>
        <PathText path={file.name} />
      </span>
      <span className="text-xs text-gray-600">{formatBytes(file.size)}</span>
      <button
        type="button"
        title="Remove"
        onClick={() => onRemove(file.path)}
        className="rounded-full p-1 text-gray-400 transition-colors hover:bg-red-50 hover:text-red-600"
      >
        <X size={16} />
      </button>
    </>
  );
}

/** The listed files under the bar that adds more; only the rows in view are drawn. */
export const FileList = memo(function FileList({
  files,
  dragActive,
  onPick,
  onRemove,
}: FileListProps) {
  return (
    <div className="flex min-h-0 flex-1 flex-col p-4">
      <div
        onClick={onPick}
        className={classNames(
          "flex items-center gap-2 p-3",
          dropTargetClasses(dragActive, "border-gray-200"),
        )}
      >
        <CirclePlus size={20} className="text-gray-400" />
        <span className="flex-1 text-sm text-gray-600">Add or Drop more here</span>
        <Button variant="secondary" size="sm">
          Add files
        </Button>
      </div>
      <VirtualList
        count={files.length}
        rowHeight={ROW_HEIGHT_PX}
        rowKey={(index) => rowKey(files[index]!)}
        renderRow={(index) => <FileRow file={files[index]!} onRemove={onRemove} />}
        className="mt-3 min-h-0 flex-1 rounded-lg border bg-white"
        rowClassName={classNames(ROW_CLASSES, "border-b")}
        lastRowClassName={ROW_CLASSES}
      />
      <p className="mt-3 rounded-lg bg-gray-50 p-3 text-xs text-gray-500">
        Note: If a file can't be compressed any further, it will be simply copied
      </p>
    </div>
  );
});
