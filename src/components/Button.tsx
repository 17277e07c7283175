import type { ButtonHTMLAttributes, ReactNode } from "react";
import { classNames } from "../lib/classNames";
import { Spinner } from "./Spinner";

export type ButtonVariant = "primary" | "secondary" | "accent" | "outline" | "ghost";
export type ButtonSize = "sm" | "md" | "lg";

export interface ButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "children"> {
  children?: ReactNode;
  variant?: ButtonVariant;
  size?: ButtonSize;
  icon?: ReactNode;
  iconPosition?: "left" | "right";
  fullWidth?: boolean;
  isLoading?: boolean;
  className?: string;
}

const VARIANT_CLASSES: Record<ButtonVariant, string> = {
  primary: "bg-primary text-white",
  secondary: "bg-secondary text-white",
  accent: "bg-accent text-white",
  outline: "border-2 border-current text-primary hover:bg-primary hover:text-white",
  ghost: "text-primary hover:bg-primary/10",
};

const SIZE_CLASSES: Record<ButtonSize, string> = {
  sm: "text-xs px-3 py-1.5 gap-1.5",
  md: "text-sm px-4 py-2 gap-2",
  lg: "px-4 py-2 gap-3",
};

export function Button({
  children,
  variant = "primary",
  size = "md",
  icon,
  iconPosition = "left",
  fullWidth = false,
  isLoading = false,
  className,
  disabled,
  ...rest
}: ButtonProps) {
  const inactive = Boolean(disabled) || isLoading;
  return (
    <button
      {...rest}
      disabled={inactive}
      className={classNames(
        "inline-flex items-center justify-center rounded-lg font-medium transition-all duration-200",
        "focus:outline-none focus:ring-2 focus:ring-transparent focus:ring-offset-2",
        // A button that is only loading still scales.
        !disabled && "hover:scale-[1.02] active:scale-[0.98]",
        VARIANT_CLASSES[variant],
        SIZE_CLASSES[size],
        fullWidth && "w-full",
        inactive && "opacity-50 cursor-not-allowed",
        className,
      )}
    >
      {isLoading ? (
        <Spinner />
      ) : (
        icon && iconPosition === "left" && <span>{icon}</span>
      )}
      <span>{children}</span>
      {!isLoading && icon && iconPosition === "right" && <span>{icon}</span>}
    </button>
  );
}
