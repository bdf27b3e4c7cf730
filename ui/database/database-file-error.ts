/**
 * This machine's meeting file cannot be used: it is damaged, is not a database, or cannot be
 * opened or written. The message is SQLite's own text; `file` is the file's path when known;
 * `damaged` tells a file whose content is broken from one that SQLite could not open or write
 * (a full or read-only disk), which may well be sound; `untouched` is true when the set-up
 * refused the file before writing to it, false when the damage was found while in use.
 */
export class DatabaseFileError extends Error {
  constructor(
    message: string,
    readonly file: string | null,
    readonly damaged: boolean,
    readonly untouched = true,
  ) {
    super(message);
  }
}
