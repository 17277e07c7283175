// The shell's own operations the page uses: dialogs, paths, files, the window,
// drag and drop, revealing a file and opening a web address.

import { BaseDirectory, MAIN_WINDOW_LABEL, PluginCommand, ShellEventName } from "./names";
import { invoke, listen, type Unlisten } from "./shell";

export interface OpenDialogOptions {
  directory: boolean;
  multiple: boolean;
  defaultPath?: string;
}

/** null when cancelled; one path for a single choice; a list for a multiple choice. */
export function openDialog(options: OpenDialogOptions): Promise<string | string[] | null> {
  return invoke(PluginCommand.dialogOpen, { options });
}

export type MessageKind = "info" | "warning" | "error";

export interface ConfirmOptions {
  title?: string;
  kind?: MessageKind;
}

/** A native two-button message box: true when the user accepts. */
export function confirmDialog(message: string, options: ConfirmOptions = {}): Promise<boolean> {
  return invoke(PluginCommand.dialogConfirm, { message, ...options });
}

export function downloadDir(): Promise<string> {
  return invoke(PluginCommand.resolveDirectory, { directory: BaseDirectory.Download });
}

/** The parts joined with the platform's separator. */
export function joinPath(paths: string[]): Promise<string> {
  return invoke(PluginCommand.joinPath, { paths });
}

export interface FsOptions {
  baseDir?: number;
}

export interface MkdirOptions extends FsOptions {
  recursive?: boolean;
}

export function exists(path: string, options?: FsOptions): Promise<boolean> {
  return invoke(PluginCommand.exists, options === undefined ? { path } : { path, options });
}

/** With a baseDir the path is taken relative to that folder. */
export function mkdir(path: string, options: MkdirOptions): Promise<null> {
  return invoke(PluginCommand.mkdir, { path, options });
}

/**
 * Each path's size in bytes from its file information, in order, in one call; the text of why
 * where a path cannot be read.
 */
export function fileSizes(paths: readonly string[]): Promise<(number | string)[]> {
  return invoke(PluginCommand.stat, { paths });
}

export function destroyWindow(): Promise<null> {
  return invoke(PluginCommand.destroyWindow, { label: MAIN_WINDOW_LABEL });
}

export interface CloseRequest {
  /** Keeps the window open. */
  preventDefault(): void;
}

/**
 * While registered, a close request of the window runs the handler; when the
 * handler ends without preventing it (or fails), the window is destroyed.
 */
export function onCloseRequested(
  handler: (request: CloseRequest) => void | Promise<void>,
): Promise<Unlisten> {
  return listen(ShellEventName.closeRequested, async () => {
    let prevented = false;
    try {
      await handler({ preventDefault: () => (prevented = true) });
    } catch {
      // A failing handler does not keep the window open.
    }
    if (!prevented) await destroyWindow().catch(() => null);
  });
}

export interface DragDropPayload {
  paths?: unknown;
  position?: { x: number; y: number };
}

function listenDragDrop(
  event: string,
  handler: (payload: DragDropPayload) => void,
): Promise<Unlisten> {
  return listen<DragDropPayload | null>(event, (shellEvent) => handler(shellEvent.payload ?? {}));
}

export function onDragEnter(handler: (payload: DragDropPayload) => void): Promise<Unlisten> {
  return listenDragDrop(ShellEventName.dragEnter, handler);
}

export function onDragLeave(handler: (payload: DragDropPayload) => void): Promise<Unlisten> {
  return listenDragDrop(ShellEventName.dragLeave, handler);
}

/** The payload's paths are the dropped path texts. */
export function onDrop(handler: (payload: DragDropPayload) => void): Promise<Unlisten> {
  return listenDragDrop(ShellEventName.drop, handler);
}

/** Opens the system's file manager with the item shown. */
export function revealItemInDir(path: string): Promise<null> {
  return invoke(PluginCommand.revealItemInDir, { paths: [path] });
}

/** Opens a web address in the system's default browser. */
export function openUrl(url: string): Promise<null> {
  return invoke(PluginCommand.openUrl, { path: url });
}
