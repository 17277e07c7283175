import { Image, Video } from "lucide-react";
import { classNames } from "../../../lib/classNames";

const LOOK = {
  image: { Icon: Image, classes: "bg-blue-50 text-blue-600" },
  video: { Icon: Video, classes: "bg-purple-50 text-purple-600" },
} as const;

/** A round badge with the image or video icon in its colour. */
interface MediaBadgeProps {
  type: "image" | "video";
  size: number;
  className?: string;
}

export function MediaBadge({ type, size, className }: MediaBadgeProps) {
  const { Icon, classes } = LOOK[type];
  return (
    <span
      className={classNames("flex items-center justify-center rounded-full", classes, className)}
    >
      <Icon size={size} aria-label={type === "image" ? "Image" : "Video"} />
    </span>
  );
}
