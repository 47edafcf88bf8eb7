// Every native command the web interface sends, with the keys and types of
// its arguments: the one list that the bridge's `invoke` is typed by, so a
// command or key that is not here does not compile. A test compares it with
// the command table that the native build prints.
//
// Argument types, as the native table names them: "text", "i64", "i32",
// "text[]", "bytes"; a trailing "?" marks a key the command accepts missing
// or null. A nested object is a record of such fields; a one-element array
// holding one is an array of such records.

import type { HeldBytes } from './shell';

export type ArgType = 'text' | 'text?' | 'i64' | 'i64?' | 'i32' | 'text[]' | 'bytes';

export interface ArgsShape {
  readonly [key: string]: ArgType | ArgsShape | readonly [ArgsShape];
}

export const NATIVE_COMMANDS = {
  initialize_app: {},
  get_public_key: {},
  load_profile_data: {},
  save_profile_data: { profileJson: 'text' },
  load_local_record_cmd: { name: 'text' },
  save_local_record_cmd: { name: 'text', value: 'text?' },
  maybe_snapshot_profile_cmd: { stableDays: 'i64?' },
  open_profile_csv_cmd: {},
  export_profile_pdf_cmd: {},
  export_profile_csv_cmd: {},
  get_data_dir_cmd: {},
  open_data_dir_cmd: {},
  ensure_category_folder_cmd: { category: 'text', defaultName: 'text' },
  save_upload: { args: { fileBytes: 'bytes', fileName: 'text', kind: 'text', mime: 'text?', folderId: 'i64?' } },
  list_files_cmd: { folderId: 'i64?', limit: 'i64?' },
  read_file_bytes_cmd: { fileId: 'i64' },
  open_file_in_system_cmd: { fileId: 'i64' },
  list_folders_cmd: {},
  create_folder_cmd: { name: 'text', parentId: 'i64?', category: 'text?' },
  rename_folder_cmd: { folderId: 'i64', name: 'text' },
  delete_folder_cmd: { folderId: 'i64' },
  move_file_cmd: { fileId: 'i64', folderId: 'i64?' },
  delete_file_cmd: { fileId: 'i64' },
  update_file_metadata_cmd: { fileId: 'i64', metadata: 'text' },
  rename_files_cmd: { renames: [{ fileId: 'i64', name: 'text' }] },
  get_credential: { service: 'text', account: 'text' },
  store_credential: { service: 'text', account: 'text', password: 'text' },
  delete_credential: { service: 'text', account: 'text' },
  check_biometric_availability: {},
  authenticate_biometric: { message: 'text' },
  ensure_signing_key_loaded: {},
  encrypt_section_for_storage: { sectionData: 'text' },
  encrypt_section_with_existing_dek: { sectionData: 'text', encryptedDek: 'text', dekNonce: 'text' },
  decrypt_section_from_storage: { encryptedData: 'text', nonce: 'text', encryptedDek: 'text', dekNonce: 'text' },
  encrypt_dek_for_sharing: { encryptedDek: 'text', dekNonce: 'text', recipientPublicKey: 'text' },
  decrypt_shared_section: { encryptedData: 'text', nonce: 'text', encryptedDek: 'text', ownerPublicKey: 'text' },
  prepare_profile_sync: {},
  encrypt_document_for_cloud: { fileBytes: 'bytes' },
} as const satisfies Record<string, ArgsShape>;

export type CommandName = keyof typeof NATIVE_COMMANDS;

type ValueOf<T> = T extends 'text'
  ? string
  : T extends 'text?'
    ? string | null
    : T extends 'i64' | 'i32'
      ? number
      : T extends 'i64?'
        ? number | null
        : T extends 'text[]'
          ? readonly string[]
          : T extends 'bytes'
            ? readonly number[] | Uint8Array
            : T extends readonly [infer R extends ArgsShape]
              ? readonly ArgsOf<R>[]
              : T extends ArgsShape
                ? ArgsOf<T>
                : never;

type OptionalKeys<S> = { [K in keyof S]: S[K] extends `${string}?` ? K : never }[keyof S];
type RequiredKeys<S> = Exclude<keyof S, OptionalKeys<S>>;

export type ArgsOf<S> = { [K in RequiredKeys<S>]: ValueOf<S[K]> } & { [K in OptionalKeys<S>]?: ValueOf<S[K]> };

export type CommandArgs<C extends CommandName> = ArgsOf<(typeof NATIVE_COMMANDS)[C]>;

/** The arguments after the command's name: none for a command without required keys. */
export type ArgsParameter<C extends CommandName> =
  Record<string, never> extends CommandArgs<C> ? [args?: CommandArgs<C>] : [args: CommandArgs<C>];

/** The shell's command call, typed by the list above. It answers the command's JSON result. */
export type InvokeFn = <C extends CommandName>(command: C, ...args: ArgsParameter<C>) => Promise<unknown>;

/** The shell's command call for a command that answers raw bytes: a Uint8Array. */
export type InvokeBytesFn = <C extends 'read_file_bytes_cmd'>(command: C, ...args: ArgsParameter<C>) => Promise<Uint8Array>;

/**
 * The value a command answers beside the part of its answer that the
 * program keeps for the page to send on; `bytes` is null when the host
 * answered the whole value as JSON instead.
 */
export interface ValueWithBytes {
  value: unknown;
  bytes: HeldBytes | null;
}

/** The shell's command call for a command whose large part of its answer the program keeps, for the page to send on. */
export type InvokeWithBytesFn = <C extends 'encrypt_document_for_cloud'>(
  command: C,
  ...args: ArgsParameter<C>
) => Promise<ValueWithBytes>;
