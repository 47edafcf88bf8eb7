// The storage mode the person chose: "cloud" keeps an encrypted copy with the
// cloud service, "local" keeps everything on this computer. It lives in local
// storage under "qlr_storage_mode"; anything but the exact text "cloud" (no
// entry, another text, local storage that fails) is local.
import { localGet } from './storage';

export const STORAGE_MODE_KEY = 'qlr_storage_mode';

export type StorageMode = 'cloud' | 'local';

export function getStorageMode(): StorageMode {
  return localGet(STORAGE_MODE_KEY) === 'cloud' ? 'cloud' : 'local';
}
