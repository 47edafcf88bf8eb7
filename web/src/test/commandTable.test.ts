// Every command the web interface sends, and every argument key it sends,
// exists in the native command table with the same type: the table as the
// native build prints it (quillory-commands, build/command_table.json; the
// test command passes its path in QUILLORY_COMMAND_TABLE).
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import {
  createFolder,
  deleteFile,
  deleteFolder,
  ensureCategoryFolder,
  listFiles,
  listFolders,
  moveFile,
  openFileInSystem,
  readFileBytes,
  renameFiles,
  renameFolder,
  saveUpload,
  updateFileMetadata,
} from '@/features/documents';
import {
  loadLocalRecord,
  loadProfileResult,
  maybeSnapshotProfile,
  openProfileCsv,
  saveLocalRecord,
  saveProfileData,
} from '@/features/profile-store';
import { CommandBridge, installBridge } from '@/lib/native/bridge';
import { NATIVE_COMMANDS, type ArgsShape, type ArgType, type InvokeFn } from '@/lib/native/commands';
import { FakeNative, type FakeCall } from '@/lib/native/fakeBridge';
import { SecureStore } from '@/lib/native/secureStore';

interface NativeArg {
  key: string;
  type: string;
  optional: boolean;
  record?: string;
  fields?: NativeArg[];
}

interface NativeCommand {
  name: string;
  kind: 'sync' | 'async';
  args: NativeArg[];
}

// Vitest runs in web/; the default is the build folder beside it.
const TABLE_PATH = process.env.QUILLORY_COMMAND_TABLE || path.resolve(process.cwd(), '../build/command_table.json');

let table: Map<string, NativeCommand>;

beforeAll(() => {
  if (!existsSync(TABLE_PATH)) {
    throw new Error(`No command table at ${TABLE_PATH}: build the native side first (scripts/build), or set QUILLORY_COMMAND_TABLE`);
  }
  const parsed = JSON.parse(readFileSync(TABLE_PATH, 'utf8')) as { commands: NativeCommand[] };
  table = new Map(parsed.commands.map((command) => [command.name, command]));
});

const isRecordArray = (declared: ArgType | ArgsShape | readonly [ArgsShape]): declared is readonly [ArgsShape] =>
  Array.isArray(declared);

/** How a declared argument differs from the native one, or null when it matches. */
function mismatch(declared: ArgType | ArgsShape | readonly [ArgsShape], native: NativeArg): string | null {
  if (isRecordArray(declared)) {
    if (native.type !== 'record[]') return `is an array of records here but ${native.type} in the table`;
    return shapeMismatch(declared[0], native.fields ?? []);
  }
  if (typeof declared === 'object') {
    if (native.type !== 'record') return `is a record here but ${native.type} in the table`;
    return shapeMismatch(declared, native.fields ?? []);
  }
  const optional = declared.endsWith('?');
  const type = optional ? declared.slice(0, -1) : declared;
  if (type !== native.type) return `is ${type} here but ${native.type} in the table`;
  if (optional && !native.optional) return 'may be left out here but is required in the table';
  return null;
}

/** Every declared key exists with its type, and every required native key is declared. */
function shapeMismatch(shape: ArgsShape, nativeArgs: readonly NativeArg[]): string | null {
  for (const [key, declared] of Object.entries(shape)) {
    const native = nativeArgs.find((arg) => arg.key === key);
    if (!native) return `sends ${key}, which the table does not have`;
    const problem = mismatch(declared, native);
    if (problem) return `${key} ${problem}`;
  }
  const missing = nativeArgs.filter((arg) => !arg.optional && !(arg.key in shape)).map((arg) => arg.key);
  return missing.length > 0 ? `never sends the required ${missing.join(', ')}` : null;
}

/** A sent value's keys that the table's arguments do not have (records included). */
function unknownKeys(value: Record<string, unknown>, nativeArgs: readonly NativeArg[], prefix = ''): string[] {
  return Object.entries(value).flatMap(([key, inner]) => {
    const native = nativeArgs.find((arg) => arg.key === key);
    if (!native) return [prefix + key];
    if (native.type === 'record' && inner && typeof inner === 'object' && !Array.isArray(inner)) {
      return unknownKeys(inner as Record<string, unknown>, native.fields ?? [], `${prefix}${key}.`);
    }
    if (native.type === 'record[]' && Array.isArray(inner)) {
      return inner.flatMap((element: Record<string, unknown>, index) =>
        unknownKeys(element, native.fields ?? [], `${prefix}${key}.${index}.`),
      );
    }
    return [];
  });
}

describe('the commands the web interface sends', () => {
  it.each(Object.keys(NATIVE_COMMANDS))('%s is in the native table with the same arguments', (name) => {
    const native = table.get(name);
    expect(native, `${name} is not in the native command table`).toBeDefined();
    const shape: ArgsShape = NATIVE_COMMANDS[name as keyof typeof NATIVE_COMMANDS];
    expect(shapeMismatch(shape, native!.args)).toBeNull();
  });

  it('every call that the wrappers, the credential map and the biometric functions make names a command and keys of the table', async () => {
    const native = new FakeNative();
    native.biometricAvailable = true;
    native.biometricAnswer = true;
    const bridge = new CommandBridge('fake', native.invoke);
    const store = new SecureStore({ inApp: () => true, invoke: () => bridge.invoke, storage: () => null });

    await bridge.initializeApp();
    await bridge.getPublicKey();
    // The features' wrappers go to the page's bridge.
    const page = installBridge(bridge);
    try {
      await saveProfileData({ 'personal.fullName': 'Ana' });
      await loadProfileResult();
      await saveLocalRecord('statement-item-details', '{}');
      await loadLocalRecord('statement-item-details');
      await maybeSnapshotProfile();
      await openProfileCsv();
      const folder = await ensureCategoryFolder('profile', 'Information Profile Documents');
      await saveUpload(new File(['abc'], 'a.pdf', { type: 'application/pdf' }), 'document', folder!.id);
      const [file] = await listFiles(folder!.id, 10);
      await readFileBytes(file.id);
      await openFileInSystem(file.id);
      await updateFileMetadata(file.id, { expiryDate: '2030-01-01' });
      await renameFiles([{ fileId: file.id, name: 'b.pdf' }]);
      const other = await createFolder('Other', folder!.id);
      await renameFolder(other!.id, 'Renamed');
      await moveFile(file.id, other!.id);
      await listFolders();
      await deleteFile(file.id);
      await deleteFolder(other!.id);
    } finally {
      installBridge(page);
    }
    await bridge.getDataDir();
    await bridge.openDataDir();
    await bridge.checkBiometricAvailability();
    await bridge.authenticateBiometric('Unlock Quillory');
    // The document cloud copy calls the command without a wrapper.
    await bridge.invoke('encrypt_document_for_cloud', { fileBytes: new Uint8Array([1, 2, 3]) });
    await store.set('ql_refresh_token', 'r');
    await store.remove('ql_refresh_token');
    await new SecureStore({ inApp: () => true, invoke: () => bridge.invoke, storage: () => null }).get('ql_access_token');
    // The cloud copy of the profile and sharing send theirs through getInvoke, with these keys.
    const invoke = bridge.invoke;
    await invoke('prepare_profile_sync');
    // The Data tab's exports.
    await invoke('export_profile_pdf_cmd');
    await invoke('export_profile_csv_cmd');
    const sealed = (await invoke('encrypt_section_for_storage', { sectionData: '{}' })) as Record<string, string>;
    const pair = { encryptedDek: sealed.encrypted_dek, dekNonce: sealed.dek_nonce };
    await invoke('encrypt_section_with_existing_dek', { sectionData: '{}', ...pair });
    await invoke('decrypt_section_from_storage', { encryptedData: sealed.encrypted_data, nonce: sealed.nonce, ...pair });
    await invoke('ensure_signing_key_loaded');
    const ownKey = (await bridge.getPublicKey()) as string;
    const wrapped = (await invoke('encrypt_dek_for_sharing', { ...pair, recipientPublicKey: ownKey })) as { encrypted_dek: string };
    await invoke('decrypt_shared_section', {
      encryptedData: sealed.encrypted_data,
      nonce: sealed.nonce,
      encryptedDek: wrapped.encrypted_dek,
      ownerPublicKey: ownKey,
    });

    const sent = new Set(native.calls.map((call: FakeCall) => call.command));
    expect([...sent].sort()).toEqual(Object.keys(NATIVE_COMMANDS).sort());
    for (const call of native.calls) {
      const command = table.get(call.command);
      expect(command, `${call.command} is not in the native command table`).toBeDefined();
      expect(unknownKeys(call.args, command!.args), `keys of ${call.command}`).toEqual([]);
    }
  });

  it('cannot send a command or key that is not declared', () => {
    const invoke: InvokeFn = async () => null;
    // @ts-expect-error: not a command of the list
    void invoke('no_such_command');
    // @ts-expect-error: not a key of the command
    void invoke('read_file_bytes_cmd', { fileId: 1, extra: true });
    // @ts-expect-error: a required key is missing
    void invoke('save_profile_data', {});
  });
});
