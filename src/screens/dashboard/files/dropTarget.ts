import { classNames } from "../../../lib/classNames";

/** The dashed look of the places that take files, lit on hover and while files are dragged. */
export function dropTargetClasses(dragActive: boolean, border: string): string {
  return classNames(
    "cursor-pointer rounded-lg border-2 border-dashed transition-colors",
    "hover:border-accent/50 hover:bg-accent/5",
    dragActive ? "border-accent/50 bg-accent/5" : border,
  );
}
