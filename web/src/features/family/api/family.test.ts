import { describe, expect, it } from 'vitest';
import { json, signedInClient } from '@/test/fakeService';
import { FamilyApi } from './family';

describe('the family endpoints', () => {
  it('fall back to the fixed text when the error body has no error field', async () => {
    const { client } = signedInClient(() => json(500, { message: 'no error field' }));
    await expect(new FamilyApi(client).inviteFamilyMember('x@y.z')).rejects.toThrow('Failed to invite member');
  });
});
