import { invoke } from './invoke';

/** The bytes of the file at `path`; the file bridge reads only the files it allows. */
export async function readFile(path: string): Promise<Uint8Array> {
  return Uint8Array.from(await invoke('plugin:fs|read_file', { path }));
}
