// The web interface's side of the command bridge: the wrappers through which
// the screens reach the profile, file and folder commands. Outside the app
// window (a plain browser) every wrapper answers a neutral value and calls
// nothing, so the screens still render.
import { errorText } from '@/lib/errors';
import { isAppWindow, shellInvoke } from './shell';

export type InvokeFn = <T = unknown>(command: string, args?: Record<string, unknown>) => Promise<T>;

export const NATIVE_BRIDGE_UNAVAILABLE = 'The native bridge is not available outside the Quillory app window';

/** The shell's command-call function, or one that always fails outside the app window. */
export function getInvoke(): InvokeFn {
  if (isAppWindow()) {
    return <T,>(command: string, args?: Record<string, unknown>) => shellInvoke(command, args ?? {}) as Promise<T>;
  }
  return () => Promise.reject(new Error(NATIVE_BRIDGE_UNAVAILABLE));
}

function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return getInvoke()<T>(command, args);
}

// ---- initialize_app: one call at a time, and none after a success ----------

let initialized = false;
let initializing: Promise<void> | null = null;

export function initializeApp(): Promise<void> {
  if (!isAppWindow() || initialized) return Promise.resolve();
  if (initializing) return initializing;
  initializing = invoke<null>('initialize_app')
    .then(() => {
      initialized = true;
    })
    .catch((error) => {
      console.error('initialize_app failed:', errorText(error));
    })
    .finally(() => {
      initializing = null;
    });
  return initializing;
}

/** For tests: forget the page's initialised flag. */
export function resetInitializeAppForTests(): void {
  initialized = false;
  initializing = null;
}

// ---- profile ------------------------------------------------------------------

export async function saveProfileData(profile?: Record<string, unknown> | null): Promise<void> {
  if (!isAppWindow()) return;
  await invoke('save_profile_data', { profileJson: JSON.stringify(profile ?? {}) });
}

/**
 * The outcome of reading the stored profile: the profile (null when none has
 * been stored yet), or why it could not be read. A failed command and stored
 * text that is not a JSON object are failures, never an empty profile, so a
 * caller can refuse to save over a profile it could not read.
 */
export type ProfileLoad = { ok: true; profile: Record<string, unknown> | null } | { ok: false; error: string };

export const PROFILE_NOT_JSON = 'The stored profile is not valid JSON';
export const PROFILE_NOT_OBJECT = 'The stored profile is not a JSON object';

export async function loadProfileResult(): Promise<ProfileLoad> {
  if (!isAppWindow()) return { ok: true, profile: null };
  let reply: unknown;
  try {
    reply = await invoke<unknown>('load_profile_data');
  } catch (error) {
    return { ok: false, error: errorText(error) };
  }
  if (reply === null || reply === undefined || reply === '') return { ok: true, profile: null };
  let parsed: unknown = reply;
  if (typeof reply === 'string') {
    try {
      parsed = JSON.parse(reply);
    } catch {
      return { ok: false, error: PROFILE_NOT_JSON };
    }
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return { ok: false, error: PROFILE_NOT_OBJECT };
  return { ok: true, profile: parsed as Record<string, unknown> };
}

/** The stored profile, or null when there is none or it cannot be read (the failure is logged). */
export async function loadProfileData(): Promise<Record<string, unknown> | null> {
  const result = await loadProfileResult();
  if (!result.ok) {
    console.error('load_profile_data failed:', result.error);
    return null;
  }
  return result.profile;
}

export async function maybeSnapshotProfile(stableDays = 3): Promise<void> {
  if (!isAppWindow()) return;
  try {
    await invoke('maybe_snapshot_profile_cmd', { stableDays });
  } catch (error) {
    console.error('maybe_snapshot_profile_cmd failed:', errorText(error));
  }
}

export async function openProfileCsv(): Promise<void> {
  if (!isAppWindow()) return;
  await invoke('open_profile_csv_cmd');
}

async function textOrNull(command: string): Promise<string | null> {
  if (!isAppWindow()) return null;
  try {
    return await invoke<string>(command);
  } catch (error) {
    console.error(`${command} failed:`, errorText(error));
    return null;
  }
}

export const getDataDir = () => textOrNull('get_data_dir_cmd');
export const openDataDir = () => textOrNull('open_data_dir_cmd');
export const getPublicKey = () => textOrNull('get_public_key');

// ---- files and folders ------------------------------------------------------------

export interface Folder {
  id: number | string;
  name: string;
  parent_id?: number | string | null;
  category?: string | null;
  [field: string]: unknown;
}

export interface SavedFile {
  id: number | string;
  original_name: string;
  mime?: string | null;
  size?: number;
  kind?: string;
  folder_id?: number | string | null;
  metadata?: unknown;
  [field: string]: unknown;
}

export async function ensureCategoryFolder(category: string, defaultName: string): Promise<Folder | null> {
  if (!isAppWindow()) return null;
  return invoke<Folder>('ensure_category_folder_cmd', { category, defaultName });
}

export async function saveUpload(file: File, kind = 'document', folderId: number | string | null = null): Promise<void> {
  if (!isAppWindow()) return;
  // The bytes cross to the program as they are, without JSON.
  const bytes = new Uint8Array(await file.arrayBuffer());
  await invoke('save_upload', {
    args: {
      fileBytes: bytes,
      fileName: file.name,
      kind,
      mime: file.type ? file.type : null,
      folderId,
    },
  });
}

export async function listFiles(folderId: number | string | null = null, limit = 50): Promise<SavedFile[]> {
  if (!isAppWindow()) return [];
  const files = await invoke<SavedFile[]>('list_files_cmd', { folderId, limit });
  return files.map((file) => {
    const { metadata, ...rest } = file;
    if (typeof metadata !== 'string' || metadata === '') return rest as SavedFile;
    return { ...rest, metadata: JSON.parse(metadata) } as SavedFile;
  });
}

/** The decrypted bytes of a stored file; an empty array outside the app window. */
export async function readFileBytes(fileId: number | string): Promise<Uint8Array> {
  if (!isAppWindow()) return new Uint8Array(0);
  return (await shellInvoke('read_file_bytes_cmd', { fileId }, { bytes: true })) as Uint8Array;
}

export async function openFileInSystem(fileId: number | string): Promise<void> {
  if (!isAppWindow()) return;
  await invoke('open_file_in_system_cmd', { fileId });
}

export async function listFolders(): Promise<Folder[]> {
  if (!isAppWindow()) return [];
  return invoke<Folder[]>('list_folders_cmd');
}

export async function createFolder(name: string, parentId: number | string | null = null): Promise<Folder | null> {
  if (!isAppWindow()) return null;
  return invoke<Folder>('create_folder_cmd', { name, parentId, category: null });
}

export async function renameFolder(folderId: number | string, name: string): Promise<Folder | null> {
  if (!isAppWindow()) return null;
  return invoke<Folder>('rename_folder_cmd', { folderId, name });
}

export async function deleteFolder(folderId: number | string): Promise<void> {
  if (!isAppWindow()) return;
  await invoke('delete_folder_cmd', { folderId });
}

export async function moveFile(fileId: number | string, folderId: number | string | null): Promise<void> {
  if (!isAppWindow()) return;
  await invoke('move_file_cmd', { fileId, folderId });
}

export async function deleteFile(fileId: number | string): Promise<void> {
  if (!isAppWindow()) return;
  await invoke('delete_file_cmd', { fileId });
}

export async function updateFileMetadata(fileId: number | string, metadata: unknown): Promise<void> {
  if (!isAppWindow()) return;
  await invoke('update_file_metadata_cmd', { fileId, metadata: JSON.stringify(metadata) });
}
