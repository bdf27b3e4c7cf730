import { invoke } from '../../platform/invoke';

const IMPORT_FILTERS = [{ name: 'CSV / Text', extensions: ['csv', 'txt', 'tsv'] }];

export interface ChosenFile {
  /** The part of the path after its last "/" or "\". */
  name: string;
  text: string;
}

/** Asks for one import file and reads it as text; null when the user chose none. */
export async function chooseImportFile(): Promise<ChosenFile | null> {
  const path = await invoke<string | null>('plugin:dialog|open', { multiple: false, filters: IMPORT_FILTERS });
  if (typeof path !== 'string' || path === '') return null;
  const text = await invoke<string>('plugin:fs|read_text_file', { path });
  return { name: path.split(/[/\\]/).pop() ?? path, text };
}
