// Every command and event name the page uses on the bridge.

export const AppCommand = {
  getFolderSize: "get_folder_size",
  scanFolder: "scan_folder",
  stopFolderScan: "stop_folder_scan",
  setupFilesCompression: "setup_files_compression",
  startCompression: "start_compression",
  stopCompression: "stop_compression",
} as const;

export const AppEvent = {
  folderScanProgress: "folder-scan:progress",
  compressionProgress: "compression:progress",
} as const;

export const PluginCommand = {
  dialogOpen: "plugin:dialog|open",
  dialogConfirm: "plugin:dialog|confirm",
  resolveDirectory: "plugin:path|resolve_directory",
  joinPath: "plugin:path|join",
  exists: "plugin:fs|exists",
  mkdir: "plugin:fs|mkdir",
  stat: "plugin:fs|stat",
  destroyWindow: "plugin:window|destroy",
  revealItemInDir: "plugin:opener|reveal_item_in_dir",
  openUrl: "plugin:shell|open",
} as const;

export const ShellEventName = {
  closeRequested: "shell:close-requested",
  dragEnter: "shell:drag-enter",
  dragLeave: "shell:drag-leave",
  drop: "shell:drag-drop",
} as const;

/** The shell's base-directory numbers; the page uses only Downloads. */
export const BaseDirectory = {
  Download: 7,
} as const;

export const MAIN_WINDOW_LABEL = "main";
