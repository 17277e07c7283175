export * from "./commands";
export * from "./progress";
export * from "./plugins";
export type * from "./types";
export { BaseDirectory } from "./names";
export type { Unlisten } from "./shell";
