import { useLocation } from "react-router";
import type { CompressionSummary, ScanSummary } from "../bridge";

export const Path = {
  welcome: "/",
  dashboard: "/dashboard",
  scanning: "/scanning",
  scanResults: "/scan-results",
  compressing: "/compressing",
  results: "/results",
} as const;

/** What a navigation hands to the next screen; each screen reads its own key. */
export interface NavigationState {
  folderPath?: string;
  stats?: ScanSummary;
  type?: "files" | "folders";
  results?: CompressionSummary;
}

export function useNavigationState(): NavigationState {
  const { state } = useLocation();
  return typeof state === "object" && state !== null ? (state as NavigationState) : {};
}
