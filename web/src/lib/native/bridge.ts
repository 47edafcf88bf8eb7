// The web interface's side of the command bridge: the wrappers through which
// the screens reach the profile, file and folder commands.
//
// `NativeBridge` is one interface with an implementation per host, chosen
// once when the page starts (`chooseBridge`):
// - the app window, over the shell's global interface object;
// - the devbridge, whose pages get the same global object over HTTP (a
//   browser driving the real native core during development and tests);
// - outside both (a plain browser), the neutral bridge: every wrapper answers
//   its neutral value and no command is called, so the screens still render;
// - in unit tests, the in-memory fake of fakeBridge.ts.
// The module-level functions below are what the screens call; they go to the
// chosen bridge.
import { errorText } from '@/lib/errors';
import { requestKeys, requests } from '@/lib/request';
import type { ArgsParameter, CommandName, InvokeBytesFn, InvokeFn } from './commands';
import { shellGlobal, type ShellGlobal } from './shell';

export type { InvokeFn } from './commands';

export const NATIVE_BRIDGE_UNAVAILABLE = 'The native bridge is not available outside the Quillory app window';

export type Identifier = number;

export interface Folder {
  id: Identifier;
  name: string;
  parent_id?: Identifier | null;
  category?: string | null;
  [field: string]: unknown;
}

export interface SavedFile {
  id: Identifier;
  original_name: string;
  mime?: string | null;
  size?: number;
  kind?: string;
  folder_id?: Identifier | null;
  metadata?: unknown;
  [field: string]: unknown;
}

/** A stored file's new name (the name the person sees). */
export interface FileRename {
  fileId: Identifier;
  name: string;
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

/** The records the native side keeps beside the profile, by name. */
export type LocalRecordName =
  | 'statement-manual-items'
  | 'statement-manual-items-unreadable'
  | 'statement-item-details'
  | 'statement-item-details-unreadable';

export type BridgeKind = 'app-window' | 'devbridge' | 'browser' | 'fake';

export interface NativeBridge {
  readonly kind: BridgeKind;
  /** Whether native commands can be called: the app window (or the devbridge, or a fake standing in for it). */
  readonly inAppWindow: boolean;
  /** The shell's command call; outside the app window it always fails. */
  readonly invoke: InvokeFn;

  initializeApp(): Promise<void>;
  saveProfileData(profile?: Record<string, unknown> | null): Promise<void>;
  loadProfileResult(): Promise<ProfileLoad>;
  /**
   * A record kept beside the profile in the encrypted database (the
   * statement's manual items and details): its text, or null when none is
   * stored. Outside the app window nothing is kept: always null.
   */
  loadLocalRecord(name: LocalRecordName): Promise<string | null>;
  /** Replaces a record's text (null removes it). Outside the app window it keeps nothing. */
  saveLocalRecord(name: LocalRecordName, value: string | null): Promise<void>;
  maybeSnapshotProfile(stableDays?: number): Promise<void>;
  openProfileCsv(): Promise<void>;
  getDataDir(): Promise<string | null>;
  openDataDir(): Promise<string | null>;
  getPublicKey(): Promise<string | null>;
  ensureCategoryFolder(category: string, defaultName: string): Promise<Folder | null>;
  saveUpload(file: File, kind?: string, folderId?: Identifier | null): Promise<void>;
  listFiles(folderId?: Identifier | null, limit?: number): Promise<SavedFile[]>;
  /** The decrypted bytes of a stored file (crossing without JSON). */
  readFileBytes(fileId: Identifier): Promise<Uint8Array>;
  openFileInSystem(fileId: Identifier): Promise<void>;
  listFolders(): Promise<Folder[]>;
  createFolder(name: string, parentId?: Identifier | null): Promise<Folder | null>;
  renameFolder(folderId: Identifier, name: string): Promise<Folder | null>;
  deleteFolder(folderId: Identifier): Promise<void>;
  moveFile(fileId: Identifier, folderId: Identifier | null): Promise<void>;
  deleteFile(fileId: Identifier): Promise<void>;
  updateFileMetadata(fileId: Identifier, metadata: unknown): Promise<void>;
  /** Gives stored files new names, all in one step or none. */
  renameFiles(renames: readonly FileRename[]): Promise<void>;
  checkBiometricAvailability(): Promise<boolean>;
  /** The system's biometric prompt with the reason shown; true when the person passed it. */
  authenticateBiometric(message: string): Promise<boolean>;
}

function base64ToBytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Reads the stored profile's text: none, an object, or why it is unusable. */
export function parseProfileReply(reply: unknown): ProfileLoad {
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

/**
 * The wrappers over a command call: the app window's, the devbridge's and
 * the fake's. One instance per page load holds the page's "initialised"
 * flag of initialize_app.
 */
export class CommandBridge implements NativeBridge {
  readonly inAppWindow = true;
  private initialized = false;
  private initializing: Promise<void> | null = null;

  private readonly invokeBytes: InvokeBytesFn;

  /** Without `invokeBytes`, byte answers come as the base64 text every command call gives. */
  constructor(
    readonly kind: Exclude<BridgeKind, 'browser'>,
    readonly invoke: InvokeFn,
    invokeBytes?: InvokeBytesFn,
  ) {
    this.invokeBytes =
      invokeBytes ?? (async (command, ...args) => base64ToBytes((await invoke(command, ...args)) as string));
  }

  private call<C extends CommandName>(command: C, ...args: ArgsParameter<C>): Promise<unknown> {
    return this.invoke(command, ...args);
  }

  // One initialize_app at a time, and none after a success.
  initializeApp(): Promise<void> {
    if (this.initialized) return Promise.resolve();
    if (this.initializing) return this.initializing;
    this.initializing = this.call('initialize_app')
      .then(() => {
        this.initialized = true;
      })
      .catch((error) => {
        console.error('initialize_app failed:', errorText(error));
      })
      .finally(() => {
        this.initializing = null;
      });
    return this.initializing;
  }

  async saveProfileData(profile?: Record<string, unknown> | null): Promise<void> {
    await this.call('save_profile_data', { profileJson: JSON.stringify(profile ?? {}) });
  }

  async loadProfileResult(): Promise<ProfileLoad> {
    let reply: unknown;
    try {
      reply = await this.call('load_profile_data');
    } catch (error) {
      return { ok: false, error: errorText(error) };
    }
    return parseProfileReply(reply);
  }

  async loadLocalRecord(name: LocalRecordName): Promise<string | null> {
    const text = await this.call('load_local_record_cmd', { name });
    return typeof text === 'string' ? text : null;
  }

  async saveLocalRecord(name: LocalRecordName, value: string | null): Promise<void> {
    await this.call('save_local_record_cmd', { name, value });
  }

  async maybeSnapshotProfile(stableDays = 3): Promise<void> {
    try {
      await this.call('maybe_snapshot_profile_cmd', { stableDays });
    } catch (error) {
      console.error('maybe_snapshot_profile_cmd failed:', errorText(error));
    }
  }

  async openProfileCsv(): Promise<void> {
    await this.call('open_profile_csv_cmd');
  }

  private async textOrNull(command: 'get_data_dir_cmd' | 'open_data_dir_cmd' | 'get_public_key'): Promise<string | null> {
    try {
      return (await this.call(command)) as string;
    } catch (error) {
      console.error(`${command} failed:`, errorText(error));
      return null;
    }
  }

  getDataDir(): Promise<string | null> {
    return this.textOrNull('get_data_dir_cmd');
  }

  openDataDir(): Promise<string | null> {
    return this.textOrNull('open_data_dir_cmd');
  }

  getPublicKey(): Promise<string | null> {
    return this.textOrNull('get_public_key');
  }

  async ensureCategoryFolder(category: string, defaultName: string): Promise<Folder | null> {
    return (await this.call('ensure_category_folder_cmd', { category, defaultName })) as Folder;
  }

  async saveUpload(file: File, kind = 'document', folderId: Identifier | null = null): Promise<void> {
    // The bytes cross to the program as they are, without JSON.
    const bytes = new Uint8Array(await file.arrayBuffer());
    await this.call('save_upload', {
      args: {
        fileBytes: bytes,
        fileName: file.name,
        kind,
        mime: file.type ? file.type : null,
        folderId,
      },
    });
  }

  async listFiles(folderId: Identifier | null = null, limit = 50): Promise<SavedFile[]> {
    const files = (await this.call('list_files_cmd', { folderId, limit })) as SavedFile[];
    return files.map((file) => {
      const { metadata, ...rest } = file;
      if (typeof metadata !== 'string' || metadata === '') return rest as SavedFile;
      return { ...rest, metadata: JSON.parse(metadata) } as SavedFile;
    });
  }

  readFileBytes(fileId: Identifier): Promise<Uint8Array> {
    return this.invokeBytes('read_file_bytes_cmd', { fileId });
  }

  async openFileInSystem(fileId: Identifier): Promise<void> {
    await this.call('open_file_in_system_cmd', { fileId });
  }

  async listFolders(): Promise<Folder[]> {
    return (await this.call('list_folders_cmd')) as Folder[];
  }

  async createFolder(name: string, parentId: Identifier | null = null): Promise<Folder | null> {
    return (await this.call('create_folder_cmd', { name, parentId, category: null })) as Folder;
  }

  async renameFolder(folderId: Identifier, name: string): Promise<Folder | null> {
    return (await this.call('rename_folder_cmd', { folderId, name })) as Folder;
  }

  async deleteFolder(folderId: Identifier): Promise<void> {
    await this.call('delete_folder_cmd', { folderId });
  }

  async moveFile(fileId: Identifier, folderId: Identifier | null): Promise<void> {
    await this.call('move_file_cmd', { fileId, folderId });
  }

  async deleteFile(fileId: Identifier): Promise<void> {
    await this.call('delete_file_cmd', { fileId });
  }

  async updateFileMetadata(fileId: Identifier, metadata: unknown): Promise<void> {
    await this.call('update_file_metadata_cmd', { fileId, metadata: JSON.stringify(metadata) });
  }

  async renameFiles(renames: readonly FileRename[]): Promise<void> {
    await this.call('rename_files_cmd', { renames: renames.map(({ fileId, name }) => ({ fileId, name })) });
  }

  async checkBiometricAvailability(): Promise<boolean> {
    return (await this.call('check_biometric_availability')) === true;
  }

  async authenticateBiometric(message: string): Promise<boolean> {
    return (await this.call('authenticate_biometric', { message })) === true;
  }
}

/** Outside the app window: every wrapper answers its neutral value and calls nothing. */
export class NeutralBridge implements NativeBridge {
  readonly kind = 'browser';
  readonly inAppWindow = false;
  readonly invoke: InvokeFn = () => Promise.reject(new Error(NATIVE_BRIDGE_UNAVAILABLE));

  async initializeApp(): Promise<void> {}
  async saveProfileData(): Promise<void> {}
  async loadProfileResult(): Promise<ProfileLoad> {
    return { ok: true, profile: null };
  }
  async loadLocalRecord(): Promise<string | null> {
    return null;
  }
  async saveLocalRecord(): Promise<void> {}
  async maybeSnapshotProfile(): Promise<void> {}
  async openProfileCsv(): Promise<void> {}
  async getDataDir(): Promise<string | null> {
    return null;
  }
  async openDataDir(): Promise<string | null> {
    return null;
  }
  async getPublicKey(): Promise<string | null> {
    return null;
  }
  async ensureCategoryFolder(): Promise<Folder | null> {
    return null;
  }
  async saveUpload(): Promise<void> {}
  async listFiles(): Promise<SavedFile[]> {
    return [];
  }
  async readFileBytes(): Promise<Uint8Array> {
    return new Uint8Array(0);
  }
  async openFileInSystem(): Promise<void> {}
  async listFolders(): Promise<Folder[]> {
    return [];
  }
  async createFolder(): Promise<Folder | null> {
    return null;
  }
  async renameFolder(): Promise<Folder | null> {
    return null;
  }
  async deleteFolder(): Promise<void> {}
  async moveFile(): Promise<void> {}
  async deleteFile(): Promise<void> {}
  async updateFileMetadata(): Promise<void> {}
  async renameFiles(): Promise<void> {}
  async checkBiometricAvailability(): Promise<boolean> {
    return false;
  }
  async authenticateBiometric(): Promise<boolean> {
    return false;
  }
}

/** The command call of the shell's global object, bound to it. */
function shellInvoke(shell: ShellGlobal): InvokeFn {
  return (command, ...args) => shell.invoke(command, (args[0] ?? {}) as Record<string, unknown>);
}

/** The same, for an answer of raw bytes. */
function shellInvokeBytes(shell: ShellGlobal): InvokeBytesFn {
  return (command, ...args) =>
    shell.invoke(command, (args[0] ?? {}) as Record<string, unknown>, { bytes: true }) as Promise<Uint8Array>;
}

/** The bridge for the host the page runs in. */
export function chooseBridge(win: Window | undefined): NativeBridge {
  const shell = shellGlobal(win);
  if (!shell) return new NeutralBridge();
  // The devbridge marks its pages with its test hooks beside the same global object.
  const devbridge = win !== undefined && Object.prototype.hasOwnProperty.call(win, '__QUILLORY_DEVBRIDGE__');
  return new CommandBridge(devbridge ? 'devbridge' : 'app-window', shellInvoke(shell), shellInvokeBytes(shell));
}

// Chosen once, when this module first loads (before any screen can call it).
let current: NativeBridge = chooseBridge(typeof window === 'undefined' ? undefined : window);

/** The page's bridge. */
export function nativeBridge(): NativeBridge {
  return current;
}

/** Replaces the page's bridge (unit tests); answers the one it replaced. */
export function installBridge(bridge: NativeBridge): NativeBridge {
  const previous = current;
  current = bridge;
  return previous;
}

/** Whether the page runs in the app window. */
export function isAppWindow(): boolean {
  return current.inAppWindow;
}

/** The shell's command-call function, or one that always fails outside the app window. */
export function getInvoke(): InvokeFn {
  return current.invoke;
}

// ---- what the screens call ------------------------------------------------------

export const initializeApp = () => current.initializeApp();
export const saveProfileData = (profile?: Record<string, unknown> | null) => current.saveProfileData(profile);
export const loadProfileResult = () => current.loadProfileResult();

/** The stored profile, or null when there is none or it cannot be read (the failure is logged). */
export async function loadProfileData(): Promise<Record<string, unknown> | null> {
  const result = await current.loadProfileResult();
  if (!result.ok) {
    console.error('load_profile_data failed:', result.error);
    return null;
  }
  return result.profile;
}

export const maybeSnapshotProfile = (stableDays?: number) => current.maybeSnapshotProfile(stableDays);
export const openProfileCsv = () => current.openProfileCsv();
export const getDataDir = () => current.getDataDir();
export const openDataDir = () => current.openDataDir();
export const getPublicKey = () => current.getPublicKey();
// It creates the folder when it is missing.
export const ensureCategoryFolder = (category: string, defaultName: string) =>
  requests.mutate([FOLDERS], () => current.ensureCategoryFolder(category, defaultName));
export const readFileBytes = (fileId: Identifier) => current.readFileBytes(fileId);
export const openFileInSystem = (fileId: Identifier) => current.openFileInSystem(fileId);

// Listings go through the shared request layer (identical ones in flight are
// merged); every change of files or folders is reported to it, so the views
// that show them fetch again.
const FILES = requestKeys.files;
const FOLDERS = requestKeys.folders;

export function listFiles(folderId: Identifier | null = null, limit = 50): Promise<SavedFile[]> {
  return requests.fetch([...FILES, folderId, limit], () => current.listFiles(folderId, limit));
}

export function listFolders(): Promise<Folder[]> {
  return requests.fetch(FOLDERS, () => current.listFolders());
}

export function saveUpload(file: File, kind = 'document', folderId: Identifier | null = null): Promise<void> {
  return requests.mutate([FILES], () => current.saveUpload(file, kind, folderId));
}

export const moveFile = (fileId: Identifier, folderId: Identifier | null) =>
  requests.mutate([FILES], () => current.moveFile(fileId, folderId));
export const deleteFile = (fileId: Identifier) => requests.mutate([FILES], () => current.deleteFile(fileId));
export const updateFileMetadata = (fileId: Identifier, metadata: unknown) =>
  requests.mutate([FILES], () => current.updateFileMetadata(fileId, metadata));
export const renameFiles = (renames: readonly FileRename[]) => requests.mutate([FILES], () => current.renameFiles(renames));
export const createFolder = (name: string, parentId: Identifier | null = null) =>
  requests.mutate([FOLDERS], () => current.createFolder(name, parentId));
export const renameFolder = (folderId: Identifier, name: string) =>
  requests.mutate([FOLDERS], () => current.renameFolder(folderId, name));
// Deleting a folder takes the files in it along.
export const deleteFolder = (folderId: Identifier) => requests.mutate([FOLDERS, FILES], () => current.deleteFolder(folderId));
export const checkBiometricAvailability = () => current.checkBiometricAvailability();
export const authenticateBiometric = (message: string) => current.authenticateBiometric(message);
