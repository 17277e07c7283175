import { ChevronDown } from "lucide-react";
import { useId, type ReactNode } from "react";
import type { SettingOption } from "./compressionOptions";

interface SettingSelectProps<T extends string> {
  label: string;
  options: readonly SettingOption<T>[];
  value: T;
  onChange: (value: T) => void;
  /** Shown beside the label. */
  help?: ReactNode;
}

export function SettingSelect<T extends string>({
  label,
  options,
  value,
  onChange,
  help,
}: SettingSelectProps<T>) {
  const id = useId();
  return (
    <div>
      <div className="mb-1 flex items-center gap-1">
        <label htmlFor={id} className="text-sm font-medium text-gray-700">
          {label}
        </label>
        {help}
      </div>
      <div className="relative">
        <select
          id={id}
          value={value}
          onChange={(event) => {
            const chosen = options.find((option) => option.value === event.target.value);
            if (chosen) onChange(chosen.value);
          }}
          className="w-full appearance-none rounded-lg border border-gray-300 px-4 py-3 pr-10 text-sm transition-colors hover:border-accent/50 focus:outline-none focus:ring-2 focus:ring-accent"
        >
          {options.map((option) => (
            <option key={option.value} value={option.value}>
              {option.text}
            </option>
          ))}
        </select>
        <ChevronDown
          size={16}
          className="pointer-events-none absolute inset-y-0 right-3 my-auto text-gray-500"
        />
      </div>
    </div>
  );
}
