/** A file's text and how many of its characters could not be decoded. */
export interface FileText {
  text: string;
  unreadable: number;
}

const REPLACEMENT = '\uFFFD';

function encodingOf(bytes: Uint8Array): 'utf-16le' | 'utf-16be' | 'utf-8' {
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return 'utf-16le';
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return 'utf-16be';
  return 'utf-8';
}

/**
 * UTF-8 unless the file opens with a UTF-16 byte-order mark (a spreadsheet's "Unicode Text");
 * the mark is dropped. Bytes that do not decode become the replacement character and are
 * counted, so that a file in a legacy encoding does not pass for a clean one.
 */
export function decodeFileText(bytes: Uint8Array): FileText {
  const text = new TextDecoder(encodingOf(bytes)).decode(bytes);
  let unreadable = 0;
  for (const char of text) if (char === REPLACEMENT) unreadable += 1;
  return { text, unreadable };
}
