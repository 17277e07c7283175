import { Button } from "../../../components/Button";
import { classNames } from "../../../lib/classNames";
import { dropTargetClasses } from "./dropTarget";
import { MediaBadge } from "./MediaBadge";

/** The empty list: a click anywhere, the button included, opens the picker. */
export function FileDropZone({ dragActive, onPick }: { dragActive: boolean; onPick: () => void }) {
  return (
    <div
      onClick={onPick}
      className={classNames(
        "m-4 flex flex-1 flex-col items-center justify-center p-4 text-center",
        dropTargetClasses(dragActive, "border-gray-300"),
      )}
    >
      <div className="mb-4 flex gap-3">
        <MediaBadge type="image" size={24} className="p-3" />
        <MediaBadge type="video" size={24} className="p-3" />
      </div>
      <p className="text-lg font-semibold text-gray-800">Add Photos &amp; Videos</p>
      <p className="text-sm text-gray-600">Drop files here or click to browse</p>
      <Button variant="accent" size="md" className="mt-6">
        Choose Files
      </Button>
    </div>
  );
}
