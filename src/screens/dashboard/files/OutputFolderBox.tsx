import { ChevronRight } from "lucide-react";
import { useLayoutEffect, useRef } from "react";
import { PathText } from "../../shared/PathText";

/** The output folder on one line, kept scrolled to its end; a click changes it. */
export function OutputFolderBox({ folder, onChoose }: { folder: string; onChoose: () => void }) {
  const line = useRef<HTMLSpanElement>(null);
  useLayoutEffect(() => {
    const element = line.current;
    if (element) element.scrollLeft = element.scrollWidth;
  }, [folder]);

  return (
    <div>
      <p className="mb-1 text-sm font-medium text-gray-700">Output Folder</p>
      <button
        type="button"
        onClick={onChoose}
        className="flex w-full items-center gap-2 rounded-lg border border-gray-200 bg-gray-50 px-4 py-3 text-left transition-colors hover:border-accent/50 hover:bg-gray-100"
      >
        <span className="min-w-0 flex-1">
          <span
            ref={line}
            className="block overflow-x-auto whitespace-nowrap text-sm [scrollbar-width:none] [&::-webkit-scrollbar]:hidden"
          >
            <PathText path={folder} />
          </span>
          <span className="block text-xs text-gray-500">Click to change location</span>
        </span>
        <ChevronRight size={18} className="text-gray-400" />
      </button>
    </div>
  );
}
