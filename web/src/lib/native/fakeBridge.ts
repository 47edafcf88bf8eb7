// The in-memory fake of the native side, for unit tests: the commands the
// web interface sends, answered from memory the way the native core answers
// them, with every call recorded. `createFakeBridge` puts the real wrappers
// over it.
import { base64ToBytes, bytesToBase64 } from '@/lib/base64';
import { CommandBridge } from './bridge';
import type { CommandName, InvokeBytesFn, InvokeFn } from './commands';

export interface FakeCall {
  command: string;
  args: Record<string, unknown>;
  /** Asked for an answer of raw bytes. */
  bytes?: boolean;
}

interface FakeFile {
  id: number;
  original_name: string;
  stored_name: string;
  mime: string | null;
  size: number;
  kind: string;
  folder_id: number | null;
  metadata: string | null;
  created_at: string;
  bytes: number[];
}

interface FakeFolder {
  id: number;
  name: string;
  parent_id: number | null;
  category: string | null;
}

/** The text with which the native credential store reports that no item exists. */
export const FAKE_CREDENTIAL_NOT_FOUND = 'Failed to retrieve credential: No matching entry found in secure storage';

type Handler = (args: Record<string, unknown>) => unknown;

/** Base64 of a list of byte values. */
function base64Of(bytes: ArrayLike<number>): string {
  return bytesToBase64(Uint8Array.from(bytes));
}

// The fake's ciphertexts are readable JSON in base64: enough to check that
// the right key opens the right text, with none of the real cryptography.
function sealJson(value: unknown): string {
  return bytesToBase64(new TextEncoder().encode(JSON.stringify(value)));
}

function openJson<T>(text: unknown): T {
  try {
    return JSON.parse(new TextDecoder().decode(base64ToBytes(String(text)))) as T;
  } catch {
    throw 'Decryption failed: not a fake ciphertext';
  }
}

/** The commands that use the file and folder tables. */
const TABLE_COMMANDS = new Set<string>([
  'ensure_category_folder_cmd',
  'list_folders_cmd',
  'create_folder_cmd',
  'rename_folder_cmd',
  'delete_folder_cmd',
  'list_files_cmd',
  'save_upload',
  'move_file_cmd',
  'delete_file_cmd',
  'open_file_in_system_cmd',
  'update_file_metadata_cmd',
  'rename_files_cmd',
]);

// The names the native side keeps records under.
const FAKE_RECORD_NAMES = [
  'statement-manual-items',
  'statement-manual-items-unreadable',
  'statement-item-details',
  'statement-item-details-unreadable',
];

/** The text with which the fake reports that the identity key has not been loaded. */
export const FAKE_SIGNING_KEY_NOT_LOADED = 'Signing key not loaded';

export class FakeNative {
  /** The stored profile's text, as the database holds it (null: none yet). */
  profileText: string | null = null;
  /** The records kept beside the profile, by name. */
  readonly records = new Map<string, string>();
  readonly credentials = new Map<string, string>();
  readonly files: FakeFile[] = [];
  readonly folders: FakeFolder[] = [];
  biometricAvailable = false;
  biometricAnswer = false;
  dataDir = '/home/person/.local/share/Quillory';
  /** Names this installation's device key: data keys wrapped by another fake do not open here. */
  deviceKey = `device-${Math.random().toString(36).slice(2)}`;
  /** This installation's identity public key (base64 of 32 bytes). */
  publicKey = base64Of(new Array(32).fill(7));
  signingKeyLoaded = false;
  /** The snapshot requests, each with the profile text stored at that moment. */
  readonly snapshots: { stableDays: unknown; profileText: string | null }[] = [];
  readonly calls: FakeCall[] = [];
  /** Commands that fail with the text given, in place of their answer. */
  readonly failures = new Map<string, string>();
  /**
   * A database without tables, as before the first profile load or save
   * (which make them): the file and folder commands fail as the real ones do.
   */
  tablesMissing = false;
  private nextId = 1;

  readonly invoke: InvokeFn = async (command, ...rest) => {
    const args = (rest[0] ?? {}) as Record<string, unknown>;
    this.calls.push({ command, args });
    await Promise.resolve();
    const failure = this.failures.get(command);
    if (failure !== undefined) throw failure;
    if (this.tablesMissing && TABLE_COMMANDS.has(command)) throw 'no such table: folders';
    const handler = this.handlers[command];
    if (!handler) throw `command ${command} not found`;
    return handler(args);
  };

  /** A command that answers raw bytes (recorded like the others, with `bytes: true`). */
  readonly invokeBytes: InvokeBytesFn = async (command, ...rest) => {
    const args = (rest[0] ?? {}) as Record<string, unknown>;
    this.calls.push({ command, args, bytes: true });
    await Promise.resolve();
    const failure = this.failures.get(command);
    if (failure !== undefined) throw failure;
    return new Uint8Array(this.file(args).bytes);
  };

  /** The calls of one command, in order. */
  callsOf(command: string): FakeCall[] {
    return this.calls.filter((call) => call.command === command);
  }

  private folderRecord(folder: FakeFolder) {
    return { ...folder };
  }

  private fileRecord(file: FakeFile) {
    const { bytes: _bytes, ...record } = file;
    return record;
  }

  private file(args: Record<string, unknown>): FakeFile {
    const file = this.files.find((candidate) => candidate.id === args.fileId);
    if (!file) throw 'file not found';
    return file;
  }

  private folder(id: unknown): FakeFolder {
    const folder = this.folders.find((candidate) => candidate.id === id);
    if (!folder) throw 'folder not found';
    return folder;
  }

  private readonly handlers: Record<CommandName, Handler> = {
    initialize_app: () => null,
    get_public_key: () => this.publicKey,
    load_profile_data: () => {
      this.tablesMissing = false;
      return this.profileText;
    },
    save_profile_data: (args) => {
      this.tablesMissing = false;
      this.profileText = String(args.profileJson);
      return null;
    },
    load_local_record_cmd: (args) => this.records.get(this.recordName(args)) ?? null,
    save_local_record_cmd: (args) => {
      const name = this.recordName(args);
      if (typeof args.value === 'string') this.records.set(name, args.value);
      else this.records.delete(name);
      return null;
    },
    maybe_snapshot_profile_cmd: (args) => {
      this.snapshots.push({ stableDays: args.stableDays ?? 3, profileText: this.profileText });
      return null;
    },
    open_profile_csv_cmd: () => null,
    export_profile_pdf_cmd: () => `${this.dataDir}/exports/information_profile.pdf`,
    export_profile_csv_cmd: () => `${this.dataDir}/exports/information_profile.csv`,
    get_data_dir_cmd: () => this.dataDir,
    open_data_dir_cmd: () => this.dataDir,
    ensure_category_folder_cmd: (args) => {
      const found = this.folders.find((folder) => folder.category === args.category);
      if (found) return this.folderRecord(found);
      const folder = { id: this.nextId++, name: String(args.defaultName), parent_id: null, category: String(args.category) };
      this.folders.push(folder);
      return this.folderRecord(folder);
    },
    save_upload: (args) => {
      const upload = args.args as { fileBytes: ArrayLike<number>; fileName: string; kind: string; mime?: string | null; folderId?: number | null };
      const bytes = Array.from(upload.fileBytes);
      const file: FakeFile = {
        id: this.nextId++,
        original_name: upload.fileName,
        stored_name: `${upload.kind === 'image' ? 'images' : 'documents'}/${crypto.randomUUID()}.bin`,
        mime: upload.mime ?? null,
        size: bytes.length,
        kind: upload.kind,
        folder_id: upload.folderId ?? null,
        metadata: null,
        created_at: new Date().toISOString(),
        bytes,
      };
      this.files.push(file);
      return this.fileRecord(file);
    },
    list_files_cmd: (args) => {
      // As the store does it: no limit, or one below 0, lists every file.
      const limit = typeof args.limit === 'number' && args.limit >= 0 ? args.limit : Infinity;
      const inFolder = args.folderId === undefined || args.folderId === null ? this.files : this.files.filter((f) => f.folder_id === args.folderId);
      return [...inFolder].reverse().slice(0, limit).map((file) => this.fileRecord(file));
    },
    read_file_bytes_cmd: (args) => base64Of(this.file(args).bytes),
    open_file_in_system_cmd: (args) => {
      this.file(args);
      return null;
    },
    // By name, letters compared without regard to case, as the database orders them.
    list_folders_cmd: () =>
      [...this.folders]
        .sort((a, b) => (a.name.toLowerCase() < b.name.toLowerCase() ? -1 : a.name.toLowerCase() > b.name.toLowerCase() ? 1 : 0))
        .map((folder) => this.folderRecord(folder)),
    create_folder_cmd: (args) => {
      const folder = {
        id: this.nextId++,
        name: String(args.name),
        parent_id: (args.parentId as number | null | undefined) ?? null,
        category: (args.category as string | null | undefined) ?? null,
      };
      this.folders.push(folder);
      return this.folderRecord(folder);
    },
    rename_folder_cmd: (args) => {
      const folder = this.folder(args.folderId);
      folder.name = String(args.name);
      return this.folderRecord(folder);
    },
    delete_folder_cmd: (args) => {
      const folder = this.folder(args.folderId);
      this.folders.splice(this.folders.indexOf(folder), 1);
      for (let i = this.files.length - 1; i >= 0; i -= 1) {
        if (this.files[i].folder_id === folder.id) this.files.splice(i, 1);
      }
      return null;
    },
    move_file_cmd: (args) => {
      this.file(args).folder_id = (args.folderId as number | null | undefined) ?? null;
      return null;
    },
    delete_file_cmd: (args) => {
      this.files.splice(this.files.indexOf(this.file(args)), 1);
      return null;
    },
    update_file_metadata_cmd: (args) => {
      this.file(args).metadata = String(args.metadata);
      return null;
    },
    rename_files_cmd: (args) => {
      const renames = args.renames as { fileId: number; name: string }[];
      // All or none, as the store does it.
      const files = renames.map((rename) => {
        const file = this.files.find((candidate) => candidate.id === rename.fileId);
        if (!file) throw `no stored file has the id ${rename.fileId}`;
        if (rename.name === '') throw 'a file name cannot be empty';
        return file;
      });
      renames.forEach((rename, index) => (files[index].original_name = rename.name));
      return null;
    },
    get_credential: (args) => {
      const item = this.credentials.get(`${args.service}/${args.account}`);
      if (item === undefined) throw FAKE_CREDENTIAL_NOT_FOUND;
      return item;
    },
    store_credential: (args) => {
      this.credentials.set(`${args.service}/${args.account}`, String(args.password));
      return null;
    },
    delete_credential: (args) => {
      if (!this.credentials.delete(`${args.service}/${args.account}`)) throw FAKE_CREDENTIAL_NOT_FOUND;
      return null;
    },
    check_biometric_availability: () => this.biometricAvailable,
    authenticate_biometric: () => this.biometricAnswer,
    ensure_signing_key_loaded: () => {
      this.signingKeyLoaded = true;
      return null;
    },
    encrypt_section_for_storage: (args) => this.sealSection(String(args.sectionData), crypto.randomUUID()),
    encrypt_section_with_existing_dek: (args) => ({
      ...this.sealSection(String(args.sectionData), this.unwrapDeviceDek(args.encryptedDek)),
      encrypted_dek: args.encryptedDek,
      dek_nonce: args.dekNonce,
    }),
    decrypt_section_from_storage: (args) => ({ plaintext: this.openSection(args.encryptedData, this.unwrapDeviceDek(args.encryptedDek)) }),
    encrypt_dek_for_sharing: (args) => {
      this.requireSigningKey();
      const dek = this.unwrapDeviceDek(args.encryptedDek);
      if (base64ToBytes(String(args.recipientPublicKey)).length !== 32) throw 'Invalid recipient public key length';
      return { encrypted_dek: sealJson({ dek, from: this.publicKey, to: args.recipientPublicKey }) };
    },
    decrypt_shared_section: (args) => {
      this.requireSigningKey();
      const wrapped = openJson<{ dek: string; from: string; to: string }>(args.encryptedDek);
      if (wrapped.to !== this.publicKey || wrapped.from !== args.ownerPublicKey) throw 'Decryption failed: aead::Error';
      return { plaintext: this.openSection(args.encryptedData, wrapped.dek) };
    },
    prepare_profile_sync: () => {
      if (this.profileText === null) throw 'No profile data found';
      return {
        success: true,
        sync_data: {
          data_type: 'profile',
          encrypted_data: sealJson({ profile: this.profileText }),
          nonce: base64Of(new Array(12).fill(1)),
          encrypted_dek: sealJson({ device: this.deviceKey }),
          version: 1,
          device_id: 'device_fakehost',
        },
        error: null,
      };
    },
    // Not a cipher: the fake answers the bytes themselves, so a test sees what was sent.
    encrypt_document_for_cloud: (args) => ({
      encrypted_data: base64Of(args.fileBytes as ArrayLike<number>),
      nonce: base64Of(new Array(12).fill(1)),
      device_encrypted_dek: base64Of(new Array(48).fill(2)),
      device_dek_nonce: base64Of(new Array(12).fill(3)),
    }),
  };

  private recordName(args: Record<string, unknown>): string {
    const name = String(args.name);
    if (!FAKE_RECORD_NAMES.includes(name)) throw `no record is kept under the name "${name}"`;
    return name;
  }

  private sealSection(text: string, dek: string) {
    return {
      encrypted_data: sealJson({ dek, text }),
      nonce: base64Of(new Array(12).fill(this.nextId++ % 256)),
      encrypted_dek: sealJson({ device: this.deviceKey, dek }),
      dek_nonce: base64Of(new Array(12).fill(2)),
    };
  }

  private unwrapDeviceDek(encryptedDek: unknown): string {
    const wrapped = openJson<{ device: string; dek: string }>(encryptedDek);
    if (wrapped.device !== this.deviceKey) throw 'Decryption failed: aead::Error';
    return wrapped.dek;
  }

  private openSection(encryptedData: unknown, dek: string): string {
    const sealed = openJson<{ dek: string; text: string }>(encryptedData);
    if (sealed.dek !== dek) throw 'Decryption failed: aead::Error';
    return sealed.text;
  }

  private requireSigningKey(): void {
    if (!this.signingKeyLoaded) throw FAKE_SIGNING_KEY_NOT_LOADED;
  }
}

/** The real wrappers over an in-memory native side. */
export function createFakeBridge(native: FakeNative = new FakeNative()): CommandBridge & { native: FakeNative } {
  return Object.assign(new CommandBridge('fake', native.invoke, native.invokeBytes), { native });
}
