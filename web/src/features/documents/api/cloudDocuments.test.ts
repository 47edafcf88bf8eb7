import { describe, expect, it } from 'vitest';
import { CloudApi } from '@/lib/api/api';
import { fakeDeps, MemoryTokens, signedInClient } from '@/test/fakeService';
import { CloudDocumentsApi, type CloudDocumentUpload } from './cloudDocuments';

const upload = (fields: Partial<CloudDocumentUpload>): CloudDocumentUpload => ({
  fileName: 'will.pdf',
  fileSize: 3,
  mimeType: 'application/pdf',
  encryptedData: 'AAECAw==',
  nonce: 'bm9uY2U=',
  encryptedDek: JSON.stringify({ ciphertext: 'Yw==', nonce: 'bg==' }),
  category: 'Legal',
  metadata: { uploadedAt: '2026-01-02T03:04:05.000Z' },
  ...fields,
});

describe('the cloud document endpoints', () => {
  it('fail with the JSON reader error when the error body is not JSON', async () => {
    const { client } = signedInClient(() => new Response('oops', { status: 500 }));
    await expect(new CloudDocumentsApi(client).listCloudDocuments()).rejects.toBeInstanceOf(SyntaxError);
  });

  // The program keeps the encrypted data as the bytes of its base64 text;
  // the service must get the very JSON it gets for that text as a string.
  it.each([
    ['a plain upload', {}],
    ['a name holding the field itself, quotes and other scripts', { fileName: 'x","encryptedData":"".pdf \u00e9\u6587' }],
    ['a section and label, no type', { mimeType: undefined, sectionName: 'will', metadata: { uploadedAt: 'now', label: 'Will "signed"' } }],
    ['empty encrypted data', { encryptedData: '' }],
  ])('sends the same body whether the encrypted data is text or held bytes: %s', async (_name, fields) => {
    // Held bytes exist only in the app window, whose HTTP facility gets the body in parts.
    const bodies: (string | undefined)[] = [];
    const tokens = new MemoryTokens();
    tokens.values.set('ql_access_token', 'a1');
    const { deps } = fakeDeps(
      (request) => {
        bodies.push(request.body);
        return new Response('{}', { status: 201 });
      },
      { inApp: true, tokens },
    );
    const api = new CloudDocumentsApi(new CloudApi(deps));
    const asText = upload(fields);
    await api.uploadCloudDocument(asText);
    const bytes = new TextEncoder().encode(asText.encryptedData as string);
    const held = { rid: 7, length: bytes.length, bytes, close: () => Promise.resolve(null) };
    await api.uploadCloudDocument({ ...asText, encryptedData: held });
    expect(bodies[0]).toBe(JSON.stringify(asText));
    expect(bodies[1]).toBe(bodies[0]);
  });
});
