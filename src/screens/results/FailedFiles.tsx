import { useId } from "react";
import { visibleText } from "../../lib/visibleText";
import { PathText } from "../shared/PathText";

function failedFilesHeading(count: number): string {
  return `${count} ${count === 1 ? "file" : "files"} could not be compressed`;
}

/**
 * The inputs that ended in neither a compressed file nor a copy: a count over their paths, in a
 * list that scrolls when it is longer than the room left on the screen.
 */
export function FailedFiles({ paths }: { paths: string[] }) {
  const headingId = useId();
  return (
    <div className="mt-4 flex min-h-0 flex-col border-t pt-4">
      <h2 id={headingId} className="mb-2 font-medium text-error">
        {failedFilesHeading(paths.length)}
      </h2>
      <ul aria-labelledby={headingId} className="max-h-36 min-h-0 overflow-y-auto">
        {paths.map((path, index) => (
          <li key={index} className="file-path font-mono" title={visibleText(path)}>
            {/* The line runs right to left to cut the start; the path stays left to right. */}
            <PathText path={path} />
          </li>
        ))}
      </ul>
    </div>
  );
}
