import type { DragEventHandler, ReactNode } from "react";
import { classNames } from "../lib/classNames";

interface CardPartProps {
  className?: string;
  children?: ReactNode;
}

export function Card({ className, children }: CardPartProps) {
  return (
    <div
      className={classNames(
        "bg-white rounded-xl border overflow-hidden shadow-[0_0_15px_rgb(0_0_0/0.1)]",
        className,
      )}
    >
      {children}
    </div>
  );
}

// The divider is drawn inside the header's own box: as a border it would take a line of the
// content's room, and a card whose content just fits would scroll by that line.
export function CardHeader({ className, children }: CardPartProps) {
  return (
    <div className={classNames("p-4 shadow-[inset_0_-1px_0_hsl(var(--border))]", className)}>
      {children}
    </div>
  );
}

export function CardTitle({ className, children }: CardPartProps) {
  return <h3 className={classNames("text-lg font-medium", className)}>{children}</h3>;
}

interface CardContentProps extends CardPartProps {
  onDrop?: DragEventHandler<HTMLDivElement>;
  onDragOver?: DragEventHandler<HTMLDivElement>;
}

export function CardContent({ className, children, onDrop, onDragOver }: CardContentProps) {
  return (
    <div className={classNames("p-4", className)} onDrop={onDrop} onDragOver={onDragOver}>
      {children}
    </div>
  );
}
