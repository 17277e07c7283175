export interface LogoProps {
  className?: string;
  /** A number is pixels; a text is used as it is. */
  size?: number | string;
  alt?: string;
}

const LOGO_PATH = "/logo.png";

// One image of the logo lives as long as the page, so that each screen's logo shows the picture
// already loaded and decoded rather than loading and decoding the 500 × 500 image again.
const keptLogo = new Image();
keptLogo.src = LOGO_PATH;

export function Logo({ className = "mb-8", size = 128, alt = "Pelquin Logo" }: LogoProps) {
  return (
    <img
      src={LOGO_PATH}
      alt={alt}
      className={className}
      style={{ width: size, height: size }}
      draggable={false}
    />
  );
}
