import { describe, expect, it } from 'vitest';
import { ApiError, getErrorMessage } from '@/lib/api/errors';
import { json, signedInClient } from '@/test/fakeService';
import { SectionsApi } from './sections';

describe('the section endpoints', () => {
  it.each([
    [json(403, { error: 'Forbidden' }), 'Forbidden', 'Forbidden', 403],
    [json(400, { error: 'Bad', message: 'Readable text', details: { field: 'x' } }), 'Readable text', 'Bad', 400],
    [new Response('<html>bad gateway</html>', { status: 502, statusText: 'Bad Gateway' }), 'Bad Gateway', 'Request failed', 502],
  ])('build an ApiError from the error body', async (response, message, apiError, status) => {
    const { client } = signedInClient(() => response);
    const error = await new SectionsApi(client).getMySections().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ name: 'ApiError', message, apiError, status });
    expect(getErrorMessage(error)).toBe(message);
  });
});
