import { useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { classNames } from "../lib/classNames";

/** Rows drawn beyond each edge of the view, so that a quick scroll shows no gap. */
export const OVERSCAN_ROWS = 8;
/** Rows drawn while the view has not been measured yet (a page without layout). */
export const UNMEASURED_VIEW_ROWS = 40;

export interface VirtualListProps {
  count: number;
  /** The rows' pitch in pixels until a drawn row has been measured. */
  rowHeight: number;
  /** Identifies row `index` across changes of the list. */
  rowKey: (index: number) => string | number;
  renderRow: (index: number) => ReactNode;
  /** Classes of the scrolling view; its height comes from its container, as for any list. */
  className?: string;
  /** Classes of every row; `lastRowClassName` replaces `rowClassName` on the last one. */
  rowClassName?: string;
  lastRowClassName?: string;
  "aria-labelledby"?: string;
}

/** The rows from `first` up to but not including `end`. */
export interface RowWindow {
  first: number;
  end: number;
}

/** The rows that meet the view, with the overscan on each side, within [0, count). */
export function rowWindow(
  count: number,
  pitch: number,
  scrollTop: number,
  viewHeight: number,
): RowWindow {
  const first = Math.floor(scrollTop / pitch);
  const shown = viewHeight > 0 ? Math.ceil(viewHeight / pitch) + 1 : UNMEASURED_VIEW_ROWS;
  return {
    first: Math.max(0, Math.min(count, first - OVERSCAN_ROWS)),
    end: Math.max(0, Math.min(count, first + shown + OVERSCAN_ROWS)),
  };
}

interface View {
  scrollTop: number;
  height: number;
}

/**
 * A scrolling list of rows of one height that draws only the rows in view: a list of
 * thousands costs what a screenful does. The rows keep their place in a box as tall as all of
 * them, so the scroll bar, scrolling and the list's own height are those of the full list.
 */
export function VirtualList({
  count,
  rowHeight,
  rowKey,
  renderRow,
  className,
  rowClassName,
  lastRowClassName = rowClassName,
  "aria-labelledby": labelledBy,
}: VirtualListProps) {
  const viewRef = useRef<HTMLDivElement>(null);
  const listRef = useRef<HTMLUListElement>(null);
  // Until the view is measured it draws no row, so that its first commit makes only the rows
  // that fit, not a guess of them.
  const [view, setView] = useState<View | null>(null);
  const [pitch, setPitch] = useState(rowHeight);

  useLayoutEffect(() => {
    const element = viewRef.current;
    if (element === null) return;
    const measure = () =>
      setView((current) =>
        current !== null &&
        current.height === element.clientHeight &&
        current.scrollTop === element.scrollTop
          ? current
          : { scrollTop: element.scrollTop, height: element.clientHeight },
      );
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  // A drawn row other than the last one gives the pitch: its height with its divider.
  useLayoutEffect(() => {
    const row = listRef.current?.firstElementChild;
    if (!(row instanceof HTMLElement) || row === listRef.current?.lastElementChild) return;
    const measured = row.offsetHeight;
    if (measured > 0 && measured !== pitch) setPitch(measured);
  });

  const { first, end } =
    view === null ? { first: 0, end: 0 } : rowWindow(count, pitch, view.scrollTop, view.height);
  const rows: ReactNode[] = [];
  for (let index = first; index < end; index += 1) {
    rows.push(
      <li
        key={rowKey(index)}
        aria-setsize={count}
        aria-posinset={index + 1}
        className={index === count - 1 ? lastRowClassName : rowClassName}
        style={{ position: "absolute", top: index * pitch, left: 0, right: 0 }}
      >
        {renderRow(index)}
      </li>,
    );
  }
  return (
    <div
      ref={viewRef}
      className={classNames("overflow-y-auto", className)}
      onScroll={(event) => {
        const { scrollTop, clientHeight } = event.currentTarget;
        setView({ scrollTop, height: clientHeight });
      }}
    >
      <ul
        ref={listRef}
        aria-labelledby={labelledBy}
        className="relative"
        style={{ height: count * pitch }}
      >
        {rows}
      </ul>
    </div>
  );
}
