import { memo, useId } from "react";
import { VirtualList } from "../../components/VirtualList";
import { visibleText } from "../../lib/visibleText";
import { PathText } from "../shared/PathText";

/** A row's pitch: one line of 1.25rem. */
const ROW_HEIGHT_PX = 20;

function failedFilesHeading(count: number): string {
  return `${count} ${count === 1 ? "file" : "files"} could not be compressed`;
}

/** One failed input's path, cut at its start when it is longer than the line. */
function FailedPath({ path }: { path: string }) {
  return (
    <div className="file-path font-mono" title={visibleText(path)}>
      {/* The line runs right to left to cut the start; the path stays left to right. */}
      <PathText path={path} />
    </div>
  );
}

/**
 * The inputs that ended in neither a compressed file nor a copy: a count over their paths, in a
 * list that scrolls when it is longer than the room left on the screen; only the rows in view
 * are drawn.
 */
export const FailedFiles = memo(function FailedFiles({ paths }: { paths: readonly string[] }) {
  const headingId = useId();
  return (
    <div className="mt-4 flex min-h-0 flex-col border-t pt-4">
      <h2 id={headingId} className="mb-2 font-medium text-error">
        {failedFilesHeading(paths.length)}
      </h2>
      <VirtualList
        count={paths.length}
        rowHeight={ROW_HEIGHT_PX}
        rowKey={(index) => index}
        renderRow={(index) => <FailedPath path={paths[index]!} />}
        className="max-h-36 min-h-0"
        aria-labelledby={headingId}
      />
    </div>
  );
});
