import { describe, expect, it } from 'vitest';
import { json, signedInClient, type SeenRequest } from '@/test/fakeService';
import { SharesApi } from './shares';

const path = (r: SeenRequest) => new URL(r.url).pathname;

describe('the share endpoints', () => {
  it('send "{}" to revoke a share', async () => {
    const { client, seen } = signedInClient(() => json(200, { success: true }));
    await new SharesApi(client).revokeShare('sh7');
    expect(path(seen[0])).toBe('/api/v1/sections/shares/sh7/revoke');
    expect(seen[0].body).toBe('{}');
    expect(seen[0].headers['content-type']).toBe('application/json');
  });
});
