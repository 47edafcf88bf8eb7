import { afterEach, describe, expect, it } from 'vitest';
import { CommandBridge, installBridge, type NativeBridge } from '@/lib/native/bridge';
import type { InvokeWithBytesFn } from '@/lib/native/commands';
import { sendCloudCopy, type DocumentsService } from './cloudCopy';
import type { CloudDocumentUpload } from './cloudDocuments';

// The encrypted data of a cloud copy stays in the program until the upload
// has sent it: the held bytes are closed once the upload is over, whether
// it succeeded or failed, and only then.
describe('a document cloud copy', () => {
  let previous: NativeBridge | null = null;
  afterEach(() => {
    if (previous) installBridge(previous);
    previous = null;
  });

  it.each([
    ['the upload succeeds', null],
    ['the upload fails', 'Failed to upload cloud document'],
  ])('closes the held encrypted data once %s', async (_name, failure) => {
    const events: string[] = [];
    const held = { rid: 9, length: 4, close: () => (events.push('closed'), Promise.resolve(null)) };
    const invokeWithBytes = (async () => ({
      value: { nonce: 'bg==', device_encrypted_dek: 'ZA==', device_dek_nonce: 'bg==' },
      bytes: held,
    })) as InvokeWithBytesFn;
    const unused = () => Promise.reject(new Error('not used'));
    previous = installBridge(new CommandBridge('app-window', unused, unused, invokeWithBytes));
    const sent: CloudDocumentUpload[] = [];
    const service: DocumentsService = {
      listCloudDocuments: unused,
      getFamilyMemberDocuments: unused,
      uploadCloudDocument: async (upload) => {
        events.push('uploaded');
        sent.push(upload);
        if (failure) throw new Error(failure);
        return {};
      },
    };
    const copy = { bytes: new Uint8Array([1, 2]), fileName: 'a.pdf', fileSize: 2, mimeType: 'application/pdf', category: 'Legal' };
    const sending = sendCloudCopy(service, copy, () => new Date('2026-01-02T03:04:05.000Z'));
    if (failure) await expect(sending).rejects.toThrow(failure);
    else await sending;
    expect(sent[0].encryptedData).toBe(held);
    expect(events).toEqual(['uploaded', 'closed']);
  });
});
