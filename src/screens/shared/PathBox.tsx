import { PathText } from "./PathText";

/** A light grey box with one path line that keeps the end of a long path visible. */
export function PathBox({ caption, path }: { caption?: string; path: string }) {
  return (
    <div className="w-full rounded-lg bg-gray-100 p-4">
      {caption && <p className="mb-1 text-sm font-medium">{caption}</p>}
      {/* The line runs right to left to cut the path's start; the path stays left to right. */}
      <p className="file-path min-h-5 font-mono">
        <PathText path={path} />
      </p>
    </div>
  );
}
