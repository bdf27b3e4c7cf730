/**
 * This machine's meeting file cannot be used: it is damaged, is not a database, or cannot be
 * opened or written. The message is SQLite's own text; `file` is the file's path when known;
 * `damaged` tells a file whose content is broken from one that SQLite could not open or write
 * (a full or read-only disk), which may well be sound.
 */
export class DatabaseFileError extends Error {
  constructor(
    message: string,
    readonly file: string | null,
    readonly damaged: boolean,
  ) {
    super(message);
  }
}
