import { invoke } from '../../platform/invoke';
import { decodeFileText, type FileText } from './file-text';

const IMPORT_FILTERS = [{ name: 'CSV / Text', extensions: ['csv', 'txt', 'tsv'] }];

export interface ChosenFile extends FileText {
  /** The part of the path after its last "/" or "\". */
  name: string;
}

/** Asks for one import file and reads it as text; null when the user chose none. */
export async function chooseImportFile(): Promise<ChosenFile | null> {
  const path = await invoke<string | null>('plugin:dialog|open', { multiple: false, filters: IMPORT_FILTERS });
  if (typeof path !== 'string' || path === '') return null;
  const bytes = await invoke<number[]>('plugin:fs|read_file', { path });
  return { name: path.split(/[/\\]/).pop() ?? path, ...decodeFileText(Uint8Array.from(bytes)) };
}
