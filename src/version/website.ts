import { openUrl } from "../bridge/plugins";
import { settings } from "../settings";

/** Opens the maker's web site, where new versions are downloaded; a failure changes nothing. */
export function openWebsite(): void {
  openUrl(settings.websiteUrl).catch(() => undefined);
}
