import { CircleQuestionMark } from "lucide-react";
import { useState } from "react";
import { createPortal } from "react-dom";

export const SPEED_HELP = "Faster the compression, more space it takes for same quality";

interface Tooltip {
  visible: boolean;
  x: number;
  y: number;
}

/** The help icon of "Speed": while the pointer is on it, its bubble stands centred above it. */
export function SpeedHelp() {
  const [tooltip, setTooltip] = useState<Tooltip>({ visible: false, x: 0, y: 0 });

  const show = (anchor: Element) => {
    const rect = anchor.getBoundingClientRect();
    setTooltip({ visible: true, x: rect.left + rect.width / 2, y: rect.top - 10 });
  };
  const hide = () => setTooltip((current) => ({ ...current, visible: false }));

  return (
    <>
      <span
        className="cursor-help text-gray-500"
        onMouseEnter={(event) => show(event.currentTarget)}
        onMouseLeave={hide}
      >
        <CircleQuestionMark size={14} aria-label="Speed help" />
      </span>
      {tooltip.visible &&
        createPortal(
          <div
            role="tooltip"
            className="pointer-events-none fixed z-[1000] -translate-x-1/2 -translate-y-full whitespace-nowrap rounded bg-gray-900 px-2 py-1 text-xs text-white"
            style={{ left: tooltip.x, top: tooltip.y }}
          >
            {SPEED_HELP}
            <span className="absolute top-full left-1/2 -translate-x-1/2 border-4 border-transparent border-t-gray-900" />
          </div>,
          document.body,
        )}
    </>
  );
}
