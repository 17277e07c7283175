import type { ReactNode } from "react";
import { classNames } from "../../lib/classNames";

export type SelectionType = "files" | "folders";

const OPTIONS: readonly { value: SelectionType; label: string }[] = [
  { value: "files", label: "Files" },
  { value: "folders", label: "Folders" },
];

interface DashboardHeaderProps {
  children: ReactNode;
  selectionType: SelectionType;
  onSelectionChange: (selection: SelectionType) => void;
}

/** The "Files" / "Folders" toggle above the panel of the current selection. */
export function DashboardHeader({
  children,
  selectionType,
  onSelectionChange,
}: DashboardHeaderProps) {
  return (
    <div className="flex h-full flex-col pt-2">
      <header className="flex items-center justify-center p-4">
        <div className="flex rounded-full bg-gray-100 p-1 shadow-inner">
          {OPTIONS.map(({ value, label }) => {
            const selected = value === selectionType;
            return (
              <button
                key={value}
                type="button"
                aria-pressed={selected}
                onClick={() => onSelectionChange(value)}
                className={classNames(
                  "rounded-full px-4 py-1 text-sm font-medium transition-colors focus:outline-none",
                  selected
                    ? "bg-white text-[#7c3aed] shadow-[0_1px_4px_0_rgba(124,58,237,0.08)]"
                    : "text-gray-500 hover:text-accent",
                )}
              >
                {label}
              </button>
            );
          })}
        </div>
      </header>
      <div className="min-h-0 flex-1">{children}</div>
    </div>
  );
}
