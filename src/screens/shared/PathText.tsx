import { visibleText } from "../../lib/visibleText";

/**
 * A path (or a name) as it is on the disk: in a left-to-right run isolated from the text around
 * it, with every hidden or reordering character written as a visible mark.
 */
export function PathText({ path }: { path: string }) {
  return <bdi dir="ltr">{visibleText(path)}</bdi>;
}
