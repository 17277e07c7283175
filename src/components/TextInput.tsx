import { useId, type InputHTMLAttributes, type ReactNode } from "react";
import { classNames } from "../lib/classNames";

export interface TextInputProps extends InputHTMLAttributes<HTMLInputElement> {
  label?: string;
  error?: string;
  icon?: ReactNode;
  iconPosition?: "left" | "right";
  fullWidth?: boolean;
  className?: string;
}

const ICON_CLASSES = "absolute inset-y-0 flex items-center text-gray-400 pointer-events-none";

export function TextInput({
  label,
  error,
  icon,
  iconPosition = "left",
  fullWidth = false,
  className,
  id,
  ...inputProps
}: TextInputProps) {
  const generatedId = useId();
  const inputId = id ?? generatedId;
  const leftIcon = Boolean(icon) && iconPosition === "left";
  const rightIcon = Boolean(icon) && iconPosition === "right";
  return (
    <div className={classNames("flex flex-col gap-1", fullWidth && "w-full")}>
      {label && (
        <label htmlFor={inputId} className="block text-sm font-medium text-gray-700">
          {label}
        </label>
      )}
      <div className="relative">
        {leftIcon && <div className={classNames(ICON_CLASSES, "left-0 pl-3")}>{icon}</div>}
        <input
          {...inputProps}
          id={inputId}
          className={classNames(
            "rounded-lg border border-gray-300 px-4 py-2 text-sm",
            "focus:outline-none focus:ring-2 focus:ring-primary focus:border-transparent",
            "disabled:opacity-50 disabled:bg-gray-100",
            error && "border-error",
            leftIcon && "pl-10",
            rightIcon && "pr-10",
            fullWidth && "w-full",
            className,
          )}
        />
        {rightIcon && <div className={classNames(ICON_CLASSES, "right-0 pr-3")}>{icon}</div>}
      </div>
      {error && <p className="text-xs text-error">{error}</p>}
    </div>
  );
}
