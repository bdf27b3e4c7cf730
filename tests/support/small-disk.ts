/**
 * A small filesystem of its own for one program's configuration folder: a tmpfs mounted in a
 * private mount namespace that only that program sees, so a test meets the real faults a disk
 * gives (ENOSPC, EROFS), not a fake of them.
 *
 * - `smallDiskCommand` wraps the program's command: `unshare --mount` mounts the tmpfs over the
 *   folder and then becomes the program, keeping its process id. Needs root (or CAP_SYS_ADMIN);
 *   without it the program does not start and the test fails with the reason.
 * - `SmallDisk` reaches the namespace from outside through the program's process: its files under
 *   /proc/<pid>/root, its mounts through nsenter.
 * - `fillDisk` and `freeDisk` fill and free a folder's filesystem with a filler file, for a test
 *   that runs inside the namespace itself (tests/desktop/full-disk.mjs).
 * - A read-only mount cannot be made while the program holds its file open for writing (the
 *   kernel answers "mount point is busy"); make it read-only before the program starts
 *   (`readOnlyAtStart`) and writable again while it runs.
 */
import { execFileSync } from 'node:child_process';
import { closeSync, fstatSync, ftruncateSync, openSync, rmSync, writeSync } from 'node:fs';
import { join } from 'node:path';

export interface SmallDiskOptions {
  /** The size of the filesystem, in bytes. */
  bytes: number;
  /** Mount it read-only before the program starts. */
  readOnlyAtStart?: boolean;
}

/** The command that runs `file args…` with `folder` on a small filesystem of its own; `folder`'s files are copied onto it first. */
export function smallDiskCommand(folder: string, disk: SmallDiskOptions, file: string, args: string[]): [string, string[]] {
  const script = [
    'set -e',
    'staged=$(mktemp -d)',
    'cp -a "$0/." "$staged/"',
    `mount -t tmpfs -o size=${disk.bytes},mode=0755 vexo-small-disk "$0"`,
    'cp -a "$staged/." "$0/"',
    'rm -rf "$staged"',
    ...(disk.readOnlyAtStart ? ['mount -o remount,ro "$0"'] : []),
    'exec "$@"',
  ].join('\n');
  return ['/usr/bin/unshare', ['--mount', '--propagation', 'private', '/bin/sh', '-c', script, folder, file, ...args]];
}

const FILLER = 'filler';
const CHUNK = Buffer.alloc(1 << 16, 0x5a);

function writeUntilFull(fd: number, size: number): void {
  try {
    for (;;) writeSync(fd, CHUNK, 0, size);
  } catch (error) {
    if ((error as NodeJS.ErrnoException).code !== 'ENOSPC') throw error;
  }
}

/**
 * Takes every free byte of the folder's filesystem with a filler file but `leaveBytes` (rounded to
 * the filesystem's pages); once those are used, nothing more can be written until `freeDisk`.
 */
export function fillDisk(folder: string, leaveBytes = 0): void {
  const fd = openSync(join(folder, FILLER), 'a');
  try {
    // Smaller and smaller writes take the last pages that a whole chunk did not fit into.
    for (let size = CHUNK.length; size >= 512; size >>= 1) writeUntilFull(fd, size);
    if (leaveBytes > 0) ftruncateSync(fd, Math.max(0, fstatSync(fd).size - leaveBytes));
  } finally {
    closeSync(fd);
  }
}

export function freeDisk(folder: string): void {
  rmSync(join(folder, FILLER), { force: true });
}

export class SmallDisk {
  constructor(
    private readonly pid: number,
    /** The folder on the small filesystem, as the program names it. */
    private readonly folder: string,
  ) {}

  /** The folder as this process reaches it: through the program's own view of the filesystems. */
  get path(): string {
    return `/proc/${this.pid}/root${this.folder}`;
  }

  fill(leaveBytes = 0): void {
    fillDisk(this.path, leaveBytes);
  }

  free(): void {
    freeDisk(this.path);
  }

  writable(): void {
    execFileSync('/usr/bin/nsenter', [`--mount=/proc/${this.pid}/ns/mnt`, '--', 'mount', '-o', 'remount,rw', this.folder], { encoding: 'utf8' });
  }
}
