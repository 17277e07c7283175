import type { EventProperties } from "../../analytics";
import type { CompressionSummary } from "../../bridge";

/** The properties of COMPRESSION_DONE, in their order. */
export function compressionDoneProperties(
  summary: CompressionSummary,
  type: string,
): EventProperties {
  return {
    original_size: summary.original_size,
    compressed_size: summary.compressed_size,
    compressed_images: summary.compressed_images,
    compressed_videos: summary.compressed_videos,
    copied_files_count: summary.copied_files,
    failed_files: summary.failed_files.join(","),
    failed_files_count: summary.failed_files.length,
    time: summary.time_taken,
    video_audio_diagnostics: summary.video_audio_diagnostics,
    type,
  };
}
