import { execFileSync } from "node:child_process";
import { accessSync, constants, closeSync, ftruncateSync, openSync } from "node:fs";
import { join } from "node:path";

/** The file systems that a desktop reaches through FUSE, each on an image file of its own. */
export type FuseFileSystem = "FAT32 through fusefat" | "exFAT through exfat-fuse";

const PROGRAMS: Record<FuseFileSystem, string[]> = {
  "FAT32 through fusefat": ["mkfs.vfat", "fusefat", "fusermount"],
  "exFAT through exfat-fuse": ["mkfs.exfat", "mount.exfat-fuse", "fusermount"],
};

const isRoot = () => process.getuid?.() === 0;

function systemProgram(name: string): string | undefined {
  for (const folder of ["/usr/bin", "/usr/sbin", "/bin", "/sbin"]) {
    try {
      accessSync(join(folder, name), constants.X_OK);
      return join(folder, name);
    } catch {
      // not in this folder
    }
  }
  return undefined;
}

function run(name: string, args: string[]): string {
  const program = systemProgram(name);
  if (program === undefined) throw new Error(`no ${name}`);
  return execFileSync(program, args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
}

/** Why such a mount cannot be made here, or undefined. */
export function fuseUnavailable(system: FuseFileSystem): string | undefined {
  try {
    accessSync("/dev/fuse", constants.R_OK | constants.W_OK);
  } catch {
    return "no /dev/fuse that this user can use";
  }
  const needed = [...PROGRAMS[system]];
  // As root exfat-fuse takes a block device only: the image is reached through a loop device.
  if (system === "exFAT through exfat-fuse" && isRoot()) needed.push("losetup");
  const missing = needed.find((name) => systemProgram(name) === undefined);
  return missing && `no ${missing} (scripts/setup installs it)`;
}

/**
 * Makes a fresh 64 MiB file system of the kind in `image` and mounts it at the existing folder
 * `at`. Answers the unmount.
 */
export function mountFuse(system: FuseFileSystem, image: string, at: string): () => void {
  const fd = openSync(image, "w", 0o600);
  ftruncateSync(fd, 64 << 20);
  closeSync(fd);
  if (system === "FAT32 through fusefat") {
    run("mkfs.vfat", ["-F", "32", image]);
    run("fusefat", ["-o", "rw+", image, at]);
  } else {
    run("mkfs.exfat", [image]);
    const device = isRoot() ? run("losetup", ["--find", "--show", image]).trim() : image;
    run("mount.exfat-fuse", [device, at]);
    // A loop device let go while it is mounted goes when it is unmounted.
    if (device !== image) run("losetup", ["-d", device]);
  }
  return () => {
    run("fusermount", ["-u", "-z", at]);
  };
}
