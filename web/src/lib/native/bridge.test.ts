import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  chooseBridge,
  CommandBridge,
  installBridge,
  listFiles,
  nativeBridge,
  NeutralBridge,
  type NativeBridge,
  PROFILE_NOT_JSON,
  PROFILE_NOT_OBJECT,
  saveUpload,
} from './bridge';
import type { InvokeBytesFn, InvokeFn } from './commands';
import { createFakeBridge } from './fakeBridge';
import type { ShellGlobal } from './shell';

/** The wrappers over a command call that answers with `reply`. */
function bridgeOver(reply: (command: string, args?: unknown) => unknown) {
  const invoke = vi.fn(async (command: string, args?: unknown) => reply(command, args));
  const invokeBytes = vi.fn(async (command: string, args?: unknown) => reply(command, args));
  return {
    bridge: new CommandBridge('app-window', invoke as unknown as InvokeFn, invokeBytes as unknown as InvokeBytesFn),
    invoke,
    invokeBytes,
  };
}

const page = installBridge(nativeBridge());
afterEach(() => {
  installBridge(page);
});

describe('choosing the bridge', () => {
  const shell = { invoke: async () => null } as unknown as ShellGlobal;
  it.each([
    ['a plain browser', {}, 'browser', false],
    ['a global object without a command call', { __QUILLORY__: {} }, 'browser', false],
    ['the app window', { __QUILLORY__: shell }, 'app-window', true],
    ['the devbridge', { __QUILLORY__: shell, __QUILLORY_DEVBRIDGE__: {} }, 'devbridge', true],
  ])('in %s', (_case, win, kind, inApp) => {
    const bridge = chooseBridge(win as unknown as Window);
    expect(bridge.kind).toBe(kind);
    expect(bridge.inAppWindow).toBe(inApp);
  });

  it('sends a call to the shell object with its arguments', async () => {
    const invoke = vi.fn(async () => 'path');
    const bridge = chooseBridge({ __QUILLORY__: { invoke } } as unknown as Window);
    expect(await bridge.getDataDir()).toBe('path');
    expect(invoke).toHaveBeenCalledWith('get_data_dir_cmd', {});
  });

  it('asks the shell object for raw bytes where a command answers bytes', async () => {
    const invoke = vi.fn(async () => new Uint8Array([4, 2]));
    const bridge = chooseBridge({ __QUILLORY__: { invoke } } as unknown as Window);
    expect(await bridge.readFileBytes(7)).toEqual(new Uint8Array([4, 2]));
    expect(invoke).toHaveBeenCalledWith('read_file_bytes_cmd', { fileId: 7 }, { bytes: true });
  });
});

describe('the bridge outside the app window', () => {
  it('answers neutral values and calls nothing', async () => {
    const bridge: NativeBridge = new NeutralBridge();
    expect(await bridge.listFiles()).toEqual([]);
    expect(await bridge.readFileBytes(1)).toEqual(new Uint8Array(0));
    expect(await bridge.getPublicKey()).toBeNull();
    expect(await bridge.saveProfileData({ a: 1 })).toBeUndefined();
    expect(await bridge.loadProfileResult()).toEqual({ ok: true, profile: null });
    expect(await bridge.checkBiometricAvailability()).toBe(false);
    await expect(bridge.invoke('get_public_key')).rejects.toThrow(/not available/);
  });
});

describe('the bridge in the app window', () => {
  it('parses file metadata and fails as a whole on a record that is not JSON', async () => {
    const { bridge, invoke } = bridgeOver(() => [
      { id: 1, original_name: 'a', metadata: '{"expiryDate":"2026-01-01"}' },
      { id: 2, original_name: 'b', metadata: '' },
      { id: 3, original_name: 'c', metadata: null },
    ]);
    const files = await bridge.listFiles();
    expect(invoke).toHaveBeenCalledWith('list_files_cmd', { folderId: null, limit: 50 });
    expect(files[0].metadata).toEqual({ expiryDate: '2026-01-01' });
    expect('metadata' in files[1]).toBe(false);
    expect('metadata' in files[2]).toBe(false);

    await expect(bridgeOver(() => [{ id: 1, original_name: 'a', metadata: '{bad' }]).bridge.listFiles()).rejects.toThrow();
  });

  it('sends an upload as raw bytes with a null type when the file has none', async () => {
    const { bridge, invoke } = bridgeOver(() => ({ id: 9 }));
    const result = await bridge.saveUpload(new File([new Uint8Array([0, 255, 7])], 'x.bin'), undefined, 4);
    expect(result).toBeUndefined();
    expect(invoke).toHaveBeenCalledWith('save_upload', {
      args: { fileBytes: new Uint8Array([0, 255, 7]), fileName: 'x.bin', kind: 'document', mime: null, folderId: 4 },
    });
  });

  it.each([
    ['no profile yet', () => null, { ok: true, profile: null }],
    ['the empty text', () => '', { ok: true, profile: null }],
    ['a profile', () => '{"will":"yes"}', { ok: true, profile: { will: 'yes' } }],
    ['a failed command', () => Promise.reject('file is not a database'), { ok: false, error: 'file is not a database' }],
    ['text that is not JSON', () => '{oops', { ok: false, error: PROFILE_NOT_JSON }],
    ['JSON that is not an object', () => '[1,2]', { ok: false, error: PROFILE_NOT_OBJECT }],
    ['a JSON text', () => '"text"', { ok: false, error: PROFILE_NOT_OBJECT }],
  ])('tells a failed load from an empty profile: %s', async (_case, reply, expected) => {
    expect(await bridgeOver(reply).bridge.loadProfileResult()).toEqual(expected);
  });

  it('issues one initialize_app for overlapping calls, and tries again after a failure', async () => {
    let answer: (value: unknown) => void = () => {};
    const invoke = vi.fn(() => new Promise((resolve) => (answer = resolve)));
    const bridge = new CommandBridge('app-window', invoke as unknown as InvokeFn, invoke as unknown as InvokeBytesFn);
    const both = Promise.all([bridge.initializeApp(), bridge.initializeApp()]);
    answer(null);
    await both;
    expect(invoke).toHaveBeenCalledTimes(1);
    await bridge.initializeApp();
    expect(invoke).toHaveBeenCalledTimes(1);

    const { bridge: failing, invoke: failingInvoke } = bridgeOver(() => Promise.reject('command initialize_app is not available yet'));
    await failing.initializeApp();
    await failing.initializeApp();
    expect(failingInvoke).toHaveBeenCalledTimes(2);
  });
});

describe('listings through the request layer', () => {
  it('merges identical listings in flight and lists again after an upload', async () => {
    const fake = createFakeBridge();
    installBridge(fake);
    const [first, second] = await Promise.all([listFiles(null, 100), listFiles(null, 100)]);
    expect(first).toBe(second);
    expect(fake.native.callsOf('list_files_cmd')).toHaveLength(1);

    const during = listFiles(null, 100);
    await saveUpload(new File(['abc'], 'a.txt', { type: 'text/plain' }));
    const after = await listFiles(null, 100);
    expect(await during).toEqual([]);
    expect(after.map((file) => file.original_name)).toEqual(['a.txt']);
    expect(fake.native.callsOf('list_files_cmd')).toHaveLength(3);
  });
});
