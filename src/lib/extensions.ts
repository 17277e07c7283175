export const imageExtensions: readonly string[] = Object.freeze(["jpg", "jpeg", "png", "webp"]);

export const videoExtensions: readonly string[] = Object.freeze([
  "mp4",
  "avi",
  "mov",
  "mpg",
  "mpeg",
  "mkv",
  "webm",
]);
