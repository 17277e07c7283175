export interface LogoProps {
  className?: string;
  /** A number is pixels; a text is used as it is. */
  size?: number | string;
  alt?: string;
}

export function Logo({ className = "mb-8", size = 128, alt = "Pelquin Logo" }: LogoProps) {
  return (
    <img
      src="/logo.png"
      alt={alt}
      className={className}
      style={{ width: size, height: size }}
      draggable={false}
    />
  );
}
