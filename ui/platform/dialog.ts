import { invoke } from './invoke';
import type { FileFilter } from './native-contract';

/** Asks the user for one file; its path, or null when the user chose none. */
export async function chooseFile(filters: FileFilter[]): Promise<string | null> {
  const path = await invoke('plugin:dialog|open', { multiple: false, filters });
  return typeof path === 'string' && path !== '' ? path : null;
}
