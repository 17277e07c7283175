import { classNames } from "../lib/classNames";

export type ProgressColor = "primary" | "secondary" | "accent" | "success" | "warning" | "error";

export interface ProgressBarProps {
  value: number;
  max?: number;
  showValue?: boolean;
  label?: string;
  size?: "sm" | "md" | "lg";
  color?: ProgressColor;
  className?: string;
}

const TRACK_HEIGHTS = { sm: "h-1", md: "h-2", lg: "h-3" } as const;

const FILL_COLORS: Record<ProgressColor, string> = {
  primary: "bg-primary",
  secondary: "bg-secondary",
  accent: "bg-accent",
  success: "bg-success",
  warning: "bg-warning",
  error: "bg-error",
};

/** value / max as a percentage, clamped to 0 … 100. */
export function filledShare(value: number, max: number): number {
  return Math.min(100, Math.max(0, (value / max) * 100));
}

export function ProgressBar({
  value,
  max = 100,
  showValue = false,
  label,
  size = "md",
  color = "primary",
  className,
}: ProgressBarProps) {
  const share = filledShare(value, max);
  return (
    <div className={classNames("w-full", className)}>
      {(label || showValue) && (
        <div className="mb-1 flex justify-between">
          <span className="text-sm font-medium">{label}</span>
          <span className="text-sm text-gray-500">
            {value}/{max}
          </span>
        </div>
      )}
      <div
        role="progressbar"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={share}
        className={classNames("w-full overflow-hidden rounded-full bg-gray-200", TRACK_HEIGHTS[size])}
      >
        {/* Grows from nothing as the bar first shows, then moves to each new share. */}
        <div
          className={classNames(
            "h-full animate-fill-in rounded-full transition-[width] duration-500 ease-out",
            FILL_COLORS[color],
          )}
          style={{ width: `${share}%` }}
        />
      </div>
    </div>
  );
}
