export type OsName = "macOS" | "Windows" | "Linux" | "Unknown";

/** The operating system named by the web view's user agent. */
export function osName(): OsName {
  const agent = navigator.userAgent.toLowerCase();
  if (agent.includes("mac")) return "macOS";
  if (agent.includes("win")) return "Windows";
  if (agent.includes("linux")) return "Linux";
  return "Unknown";
}
