// The file and folder commands of the local encrypted store, over the
// page's bridge (outside the app window each answers its neutral value and
// calls nothing). Ids are the store's row ids.
//
// Listings go through the shared request layer (identical ones in flight are
// merged); every change of files or folders is reported to it, so the views
// that show them fetch again.
import { nativeBridge, type NativeBridge } from '@/lib/native/bridge';
import { requestKeys, requests, type RequestKey } from '@/lib/request';

export interface Folder {
  id: number;
  name: string;
  parent_id?: number | null;
  category?: string | null;
  [field: string]: unknown;
}

export interface SavedFile {
  id: number;
  original_name: string;
  mime?: string | null;
  size?: number;
  kind?: string;
  folder_id?: number | null;
  metadata?: unknown;
  [field: string]: unknown;
}

/** A stored file's new name (the name the person sees). */
export interface FileRename {
  fileId: number;
  name: string;
}

const FILES = requestKeys.files;
const FOLDERS = requestKeys.folders;

export function listFiles(folderId: number | null = null, limit = 50): Promise<SavedFile[]> {
  return requests.fetch([...FILES, folderId, limit], () =>
    nativeBridge().run<SavedFile[]>([], async (bridge) => {
      const files = (await bridge.invoke('list_files_cmd', { folderId, limit })) as SavedFile[];
      return files.map((file) => {
        const { metadata, ...rest } = file;
        if (typeof metadata !== 'string' || metadata === '') return rest as SavedFile;
        return { ...rest, metadata: JSON.parse(metadata) } as SavedFile;
      });
    }),
  );
}

export function listFolders(): Promise<Folder[]> {
  return requests.fetch(FOLDERS, () =>
    nativeBridge().run<Folder[]>([], async (bridge) => (await bridge.invoke('list_folders_cmd')) as Folder[]),
  );
}

export function saveUpload(file: File, kind = 'document', folderId: number | null = null): Promise<void> {
  return requests.mutate([FILES], () =>
    nativeBridge().run(undefined, async (bridge) => {
      // The bytes cross to the program as they are, without JSON.
      const bytes = new Uint8Array(await file.arrayBuffer());
      await bridge.invoke('save_upload', {
        args: {
          fileBytes: bytes,
          fileName: file.name,
          kind,
          mime: file.type ? file.type : null,
          folderId,
        },
      });
    }),
  );
}

/** The decrypted bytes of a stored file (crossing without JSON). */
export const readFileBytes = (fileId: number): Promise<Uint8Array> =>
  nativeBridge().run(new Uint8Array(0), (bridge) => bridge.invokeBytes('read_file_bytes_cmd', { fileId }));

export const openFileInSystem = (fileId: number): Promise<void> =>
  nativeBridge().run(undefined, async (bridge) => {
    await bridge.invoke('open_file_in_system_cmd', { fileId });
  });

/** A command whose answer is not needed, as a change of the listings under `keys`. */
function change(keys: readonly RequestKey[], send: (bridge: NativeBridge) => Promise<unknown>): Promise<void> {
  return requests.mutate(keys, () =>
    nativeBridge().run(undefined, async (bridge) => {
      await send(bridge);
    }),
  );
}

/** A command that answers a folder record, as a change of the folder listing. */
function folderChange(send: (bridge: NativeBridge) => Promise<unknown>): Promise<Folder | null> {
  return requests.mutate([FOLDERS], () =>
    nativeBridge().run<Folder | null>(null, async (bridge) => (await send(bridge)) as Folder),
  );
}

export const moveFile = (fileId: number, folderId: number | null) =>
  change([FILES], (bridge) => bridge.invoke('move_file_cmd', { fileId, folderId }));
export const deleteFile = (fileId: number) => change([FILES], (bridge) => bridge.invoke('delete_file_cmd', { fileId }));
export const updateFileMetadata = (fileId: number, metadata: unknown) =>
  change([FILES], (bridge) => bridge.invoke('update_file_metadata_cmd', { fileId, metadata: JSON.stringify(metadata) }));
/** Gives stored files new names, all in one step or none. */
export const renameFiles = (renames: readonly FileRename[]) =>
  change([FILES], (bridge) => bridge.invoke('rename_files_cmd', { renames: renames.map(({ fileId, name }) => ({ fileId, name })) }));
// It creates the folder when it is missing.
export const ensureCategoryFolder = (category: string, defaultName: string) =>
  folderChange((bridge) => bridge.invoke('ensure_category_folder_cmd', { category, defaultName }));
export const createFolder = (name: string, parentId: number | null = null) =>
  folderChange((bridge) => bridge.invoke('create_folder_cmd', { name, parentId, category: null }));
export const renameFolder = (folderId: number, name: string) =>
  folderChange((bridge) => bridge.invoke('rename_folder_cmd', { folderId, name }));
// Deleting a folder takes the files in it along.
export const deleteFolder = (folderId: number) => change([FOLDERS, FILES], (bridge) => bridge.invoke('delete_folder_cmd', { folderId }));
