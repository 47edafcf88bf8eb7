import { describe, expect, it } from 'vitest';
import { signedInClient } from '@/test/fakeService';
import { CloudDocumentsApi } from './cloudDocuments';

describe('the cloud document endpoints', () => {
  it('fail with the JSON reader error when the error body is not JSON', async () => {
    const { client } = signedInClient(() => new Response('oops', { status: 500 }));
    await expect(new CloudDocumentsApi(client).listCloudDocuments()).rejects.toBeInstanceOf(SyntaxError);
  });
});
