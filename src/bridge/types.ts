// The records that cross from the native side, with its snake-case keys.

export type Quality = "good" | "great" | "best";
export type Size = "original" | "reduced";
export type Speed = "fast" | "super-fast" | "ultra-fast";

export interface CompressionSettings {
  quality: Quality;
  size: Size;
  speed: Speed;
}

export interface ScanSummary {
  image_count: number;
  video_count: number;
  total_image_size: number;
  total_video_size: number;
  compressed_image_count: number;
  compressed_video_count: number;
}

export interface AudioDiagnostics {
  source_container: string | null;
  audio_codec: string | null;
  audio_channels: number | null;
  audio_channel_layout: string | null;
  audio_bitrate: number | null;
  input_mean_volume_db: number | null;
  input_max_volume_db: number | null;
  output_mean_volume_db: number | null;
  output_max_volume_db: number | null;
  mean_volume_delta_db: number | null;
  max_volume_delta_db: number | null;
  audio_loudness_impacted: boolean | null;
}

export interface CompressionSummary {
  compressed_folder: string;
  original_size: number;
  compressed_size: number;
  compressed_images: number;
  compressed_videos: number;
  copied_files: number;
  copied_files_size: number;
  failed_files: string[];
  time_taken: number;
  stopped_manually: boolean;
  video_audio_diagnostics: AudioDiagnostics[];
}

/** Payload of "compression:progress". */
export interface CompressionProgress {
  file_name: string;
  current: number;
  total: number;
}
