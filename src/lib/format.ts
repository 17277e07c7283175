const BYTE_UNITS = ["Bytes", "KB", "MB", "GB", "TB"] as const;

/** A size text such as "1.50 KB"; "None" for 0 or less. Sizes of 1024 TB and above stay in TB. */
export function formatBytes(bytes: number): string {
  if (bytes <= 0) return "None";
  const index = Math.floor(Math.log(bytes) / Math.log(1024));
  const unit = Math.min(Math.max(index, 0), BYTE_UNITS.length - 1);
  return `${(bytes / 1024 ** unit).toFixed(2)} ${BYTE_UNITS[unit]}`;
}

/** A duration text such as "1h 1m 1s"; zero hours and zero minutes are left out. */
export function formatDuration(seconds: number): string {
  const hours = Math.floor(seconds / 3600);
  const minutes = Math.floor((seconds % 3600) / 60);
  const rest = seconds % 60;
  return `${hours > 0 ? `${hours}h ` : ""}${minutes > 0 ? `${minutes}m ` : ""}${rest}s`;
}
