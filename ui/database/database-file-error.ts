/**
 * This machine's meeting file cannot be used: it is damaged, is not a database, or cannot be
 * opened or written. The message is SQLite's own text; `file` is the file's path when known.
 */
export class DatabaseFileError extends Error {
  constructor(
    message: string,
    readonly file: string | null,
  ) {
    super(message);
  }
}
