import type { CompressionSettings, Quality, Size, Speed } from "../../../bridge";

export interface SettingOption<T extends string> {
  value: T;
  text: string;
}

export const QUALITY_OPTIONS: readonly SettingOption<Quality>[] = [
  { value: "good", text: "Standard (everyday use) 📱" },
  { value: "great", text: "High (social sharing) 📸" },
  { value: "best", text: "Ultra (professional keeps) 🎥" },
];

export const SIZE_OPTIONS: readonly SettingOption<Size>[] = [
  { value: "original", text: "Same as original" },
  { value: "reduced", text: "Reduce slightly to save space" },
];

export const SPEED_OPTIONS: readonly SettingOption<Speed>[] = [
  { value: "fast", text: "Fast (balanced) ⚡" },
  { value: "super-fast", text: "Super-fast (quick) 🚀" },
  { value: "ultra-fast", text: "Ultra-fast (more space) 🏎️" },
];

export const DEFAULT_SETTINGS: CompressionSettings = {
  quality: "great",
  size: "reduced",
  speed: "super-fast",
};
