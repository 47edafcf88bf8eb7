import { afterEach, describe, expect, it, vi } from 'vitest';
import { CommandBridge, installBridge, nativeBridge, NeutralBridge } from '@/lib/native/bridge';
import type { InvokeBytesFn, InvokeFn } from '@/lib/native/commands';
import { createFakeBridge } from '@/lib/native/fakeBridge';
import { listFiles, readFileBytes, saveUpload } from './files';

/** The page's bridge over a command call that answers with `reply`. */
function bridgeOver(reply: (command: string, args?: unknown) => unknown) {
  const invoke = vi.fn(async (command: string, args?: unknown) => reply(command, args));
  const invokeBytes = vi.fn(async (command: string, args?: unknown) => reply(command, args));
  installBridge(new CommandBridge('app-window', invoke as unknown as InvokeFn, invokeBytes as unknown as InvokeBytesFn));
  return { invoke, invokeBytes };
}

const page = installBridge(nativeBridge());
afterEach(() => {
  installBridge(page);
});

describe('the file commands', () => {
  it('answer neutral values outside the app window and call nothing', async () => {
    installBridge(new NeutralBridge());
    expect(await listFiles()).toEqual([]);
    expect(await readFileBytes(1)).toEqual(new Uint8Array(0));
    expect(await saveUpload(new File(['abc'], 'a.txt'))).toBeUndefined();
  });

  it('parse file metadata and fail as a whole on a record that is not JSON', async () => {
    const { invoke } = bridgeOver(() => [
      { id: 1, original_name: 'a', metadata: '{"expiryDate":"2026-01-01"}' },
      { id: 2, original_name: 'b', metadata: '' },
      { id: 3, original_name: 'c', metadata: null },
    ]);
    const files = await listFiles();
    expect(invoke).toHaveBeenCalledWith('list_files_cmd', { folderId: null, limit: 50 });
    expect(files[0].metadata).toEqual({ expiryDate: '2026-01-01' });
    expect('metadata' in files[1]).toBe(false);
    expect('metadata' in files[2]).toBe(false);

    bridgeOver(() => [{ id: 1, original_name: 'a', metadata: '{bad' }]);
    await expect(listFiles()).rejects.toThrow();
  });

  it('send an upload as raw bytes with a null type when the file has none', async () => {
    const { invoke } = bridgeOver(() => ({ id: 9 }));
    const result = await saveUpload(new File([new Uint8Array([0, 255, 7])], 'x.bin'), undefined, 4);
    expect(result).toBeUndefined();
    expect(invoke).toHaveBeenCalledWith('save_upload', {
      args: { fileBytes: new Uint8Array([0, 255, 7]), fileName: 'x.bin', kind: 'document', mime: null, folderId: 4 },
    });
  });

  it('read a stored file as raw bytes', async () => {
    const { invokeBytes } = bridgeOver(() => new Uint8Array([4, 2]));
    expect(await readFileBytes(7)).toEqual(new Uint8Array([4, 2]));
    expect(invokeBytes).toHaveBeenCalledWith('read_file_bytes_cmd', { fileId: 7 });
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
