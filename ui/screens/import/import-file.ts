import { chooseFile } from '../../platform/dialog';
import { readFile } from '../../platform/files';
import { decodeFileText, type FileText } from './file-text';

const IMPORT_FILTERS = [{ name: 'CSV / Text', extensions: ['csv', 'txt', 'tsv'] }];

export interface ChosenFile extends FileText {
  /** The part of the path after its last "/" or "\". */
  name: string;
}

/** Asks for one import file and reads it as text; null when the user chose none. */
export async function chooseImportFile(): Promise<ChosenFile | null> {
  const path = await chooseFile(IMPORT_FILTERS);
  if (path === null) return null;
  const bytes = await readFile(path);
  return { name: path.split(/[/\\]/).pop() ?? path, ...decodeFileText(bytes) };
}
