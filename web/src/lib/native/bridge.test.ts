import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  getInvoke,
  getPublicKey,
  initializeApp,
  listFiles,
  loadProfileData,
  loadProfileResult,
  PROFILE_NOT_JSON,
  PROFILE_NOT_OBJECT,
  readFileBytes,
  resetInitializeAppForTests,
  saveProfileData,
  saveUpload,
} from './bridge';
import type { ShellGlobal } from './shell';

function installShell(invoke: (command: string, args?: Record<string, unknown>) => Promise<unknown>) {
  window.__QUILLORY__ = { invoke } as unknown as ShellGlobal;
  return invoke;
}

afterEach(() => {
  delete window.__QUILLORY__;
  resetInitializeAppForTests();
});

describe('bridge wrappers outside the app window', () => {
  it('answer neutral values and call nothing', async () => {
    expect(await listFiles()).toEqual([]);
    expect(await readFileBytes(1)).toEqual(new Uint8Array(0));
    expect(await getPublicKey()).toBeNull();
    expect(await saveProfileData({ a: 1 })).toBeUndefined();
    await expect(getInvoke()('get_public_key')).rejects.toThrow(/not available/);
  });
});

describe('bridge wrappers in the app window', () => {
  it('parse file metadata and fail as a whole on a record that is not JSON', async () => {
    const invoke = installShell(
      vi.fn(async () => [
        { id: 1, original_name: 'a', metadata: '{"expiryDate":"2026-01-01"}' },
        { id: 2, original_name: 'b', metadata: '' },
        { id: 3, original_name: 'c', metadata: null },
      ]),
    );
    const files = await listFiles();
    expect(invoke).toHaveBeenCalledWith('list_files_cmd', { folderId: null, limit: 50 });
    expect(files[0].metadata).toEqual({ expiryDate: '2026-01-01' });
    expect('metadata' in files[1]).toBe(false);
    expect('metadata' in files[2]).toBe(false);

    installShell(async () => [{ id: 1, original_name: 'a', metadata: '{bad' }]);
    await expect(listFiles()).rejects.toThrow();
  });

  it('send an upload as raw bytes with a null type when the file has none', async () => {
    const invoke = installShell(vi.fn(async () => ({ id: 9 })));
    const result = await saveUpload(new File([new Uint8Array([0, 255, 7])], 'x.bin'), undefined, 4);
    expect(result).toBeUndefined();
    expect(invoke).toHaveBeenCalledWith('save_upload', {
      args: { fileBytes: new Uint8Array([0, 255, 7]), fileName: 'x.bin', kind: 'document', mime: null, folderId: 4 },
    });
  });

  it('ask for a stored file as raw bytes', async () => {
    const invoke = installShell(vi.fn(async () => new Uint8Array([5, 6])));
    expect(await readFileBytes(3)).toEqual(new Uint8Array([5, 6]));
    expect(invoke).toHaveBeenCalledWith('read_file_bytes_cmd', { fileId: 3 }, { bytes: true });
  });

  it.each([
    ['null', null, null],
    ['the empty text', '', null],
    ['text that is not JSON', '{oops', null],
    ['a profile', '{"personal.fullName":"Ana"}', { 'personal.fullName': 'Ana' }],
  ])('load the profile from %s', async (_case, reply, expected) => {
    installShell(async () => reply);
    expect(await loadProfileData()).toEqual(expected);
  });

  it.each([
    ['no profile yet', async () => null, { ok: true, profile: null }],
    ['a profile', async () => '{"will":"yes"}', { ok: true, profile: { will: 'yes' } }],
    ['a failed command', async () => Promise.reject('file is not a database'), { ok: false, error: 'file is not a database' }],
    ['text that is not JSON', async () => '{oops', { ok: false, error: PROFILE_NOT_JSON }],
    ['JSON that is not an object', async () => '[1,2]', { ok: false, error: PROFILE_NOT_OBJECT }],
    ['a JSON text', async () => '"text"', { ok: false, error: PROFILE_NOT_OBJECT }],
  ])('tell a failed load from an empty profile: %s', async (_case, reply, expected) => {
    installShell(reply);
    expect(await loadProfileResult()).toEqual(expected);
  });

  it('issue one initialize_app for overlapping calls, and try again after a failure', async () => {
    let answer: (value: unknown) => void = () => {};
    const invoke = installShell(vi.fn(() => new Promise((resolve) => (answer = resolve))));
    const both = Promise.all([initializeApp(), initializeApp()]);
    answer(null);
    await both;
    expect(invoke).toHaveBeenCalledTimes(1);
    await initializeApp();
    expect(invoke).toHaveBeenCalledTimes(1);

    resetInitializeAppForTests();
    const failing = installShell(vi.fn(async () => Promise.reject('command initialize_app is not available yet')));
    await initializeApp();
    await initializeApp();
    expect(failing).toHaveBeenCalledTimes(2);
  });
});
